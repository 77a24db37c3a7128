"""Small SVG drawing helpers shared by every picture of Boo-Boo Clinic.

All pictures use one style: soft dark-brown outlines with round joins,
bright flat colours, a white gloss highlight and rounded shapes.
Coordinates are SVG coordinates (y grows downwards) unless a function
says otherwise.
"""

import math

OUTLINE = "#6b3f2e"      # warm dark brown, never pure black
SKIN = "#ffd6b8"
SKIN_DARK = "#f2b48f"
SKIN_LINE = "#c97d5d"
WHITE = "#ffffff"

PALETTE = {
    "red": "#ff5a5f", "pink": "#ff7eb6", "orange": "#ff9f1c", "yellow": "#ffd23f",
    "green": "#4cd35f", "teal": "#2ec4b6", "blue": "#3aa0ff", "purple": "#a66cff",
    "brown": "#b7794f", "grey": "#b9c3cf", "sky": "#bfe6ff", "mint": "#c8f5dc",
}


def f(v):
    """Compact, deterministic number formatting."""
    if isinstance(v, int):
        return str(v)
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        if isinstance(v, float):
            v = f(v)
        out.append('%s="%s"' % (k, v))
    return " ".join(out)


def style(fill=None, stroke=OUTLINE, sw=6, opacity=None, extra=None):
    kw = {"fill": fill if fill is not None else "none"}
    if stroke and sw:
        kw.update(stroke=stroke, stroke_width=sw, stroke_linejoin="round", stroke_linecap="round")
    if opacity is not None:
        kw["opacity"] = opacity
    if extra:
        kw.update(extra)
    return attrs(**kw)


def circle(cx, cy, r, fill=None, stroke=OUTLINE, sw=6, **kw):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), style(fill, stroke, sw, extra=kw))


def ellipse(cx, cy, rx, ry, fill=None, stroke=OUTLINE, sw=6, **kw):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), style(fill, stroke, sw, extra=kw))


def rect(x, y, w, h, rx=0, fill=None, stroke=OUTLINE, sw=6, **kw):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>' % (
        f(x), f(y), f(w), f(h), f(rx), style(fill, stroke, sw, extra=kw))


def path(d, fill=None, stroke=OUTLINE, sw=6, **kw):
    return '<path d="%s" %s/>' % (d, style(fill, stroke, sw, extra=kw))


def line(x1, y1, x2, y2, stroke=OUTLINE, sw=6, **kw):
    return '<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (
        f(x1), f(y1), f(x2), f(y2), style(None, stroke, sw, extra=kw))


def poly(points, fill=None, stroke=OUTLINE, sw=6, closed=True, **kw):
    d = "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in points) + (" Z" if closed else "")
    return path(d, fill, stroke, sw, **kw)


def g(content, transform=None, **kw):
    a = attrs(transform=transform, **kw)
    return "<g %s>%s</g>" % (a, "".join(content) if isinstance(content, (list, tuple)) else content)


def text(x, y, s, size, fill=WHITE, stroke=OUTLINE, sw=8, anchor="middle", family="Comfortaa", weight="bold", **kw):
    """Text drawn as an outline pass and a fill pass (round, bubbly look)."""
    base = 'x="%s" y="%s" font-family="%s" font-weight="%s" font-size="%s" text-anchor="%s"' % (
        f(x), f(y), family, weight, f(size), anchor)
    out = []
    if stroke and sw:
        out.append('<text %s fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" %s>%s</text>' % (
            base, stroke, stroke, f(sw), attrs(**kw), s))
    out.append('<text %s fill="%s" %s>%s</text>' % (base, fill, attrs(**kw), s))
    return "".join(out)


def gloss(cx, cy, rx, ry, rot=-25, opacity=0.55):
    """The white shine that every glossy object gets."""
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" opacity="%s" transform="rotate(%s %s %s)"/>' % (
        f(cx), f(cy), f(rx), f(ry), f(opacity), f(rot), f(cx), f(cy))


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, r_out, r_in=None, fill=PALETTE["yellow"], stroke=OUTLINE, sw=5, n=5, rot=-90):
    r_in = r_in if r_in is not None else r_out * 0.5
    pts = star_points(cx, cy, r_out, r_in, n, rot)
    # rounded look: round line joins on a thick outline
    return poly(pts, fill, stroke, sw)


def heart(cx, cy, s, fill=PALETTE["red"], stroke=OUTLINE, sw=5):
    d = ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        f(cx), f(cy + 0.9 * s),
        f(cx - 1.2 * s), f(cy + 0.1 * s), f(cx - 0.9 * s), f(cy - 0.9 * s), f(cx), f(cy - 0.35 * s),
        f(cx + 0.9 * s), f(cy - 0.9 * s), f(cx + 1.2 * s), f(cy + 0.1 * s), f(cx), f(cy + 0.9 * s)))
    return path(d, fill, stroke, sw)


def blob(cx, cy, r, n, seed, wobble=0.18, fill=None, stroke=OUTLINE, sw=6):
    """A soft irregular round blob (smooth closed curve through n points)."""
    rnd = Lcg(seed)
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 + wobble * (rnd.next() * 2 - 1))
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return path(smooth_closed(pts), fill, stroke, sw)


def smooth_closed(pts, k=0.5):
    """Catmull-Rom style closed curve through points, as an SVG path."""
    n = len(pts)
    d = "M%s %s" % (f(pts[0][0]), f(pts[0][1]))
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) * k / 3, p1[1] + (p2[1] - p0[1]) * k / 3)
        c2 = (p2[0] - (p3[0] - p1[0]) * k / 3, p2[1] - (p3[1] - p1[1]) * k / 3)
        d += " C%s %s %s %s %s %s" % (f(c1[0]), f(c1[1]), f(c2[0]), f(c2[1]), f(p2[0]), f(p2[1]))
    return d + " Z"


def face(cx, cy, s, mood="happy", eye_gap=None):
    """Cute face: two big eyes with shine and a mouth. s = face scale (~eye distance)."""
    eg = eye_gap if eye_gap is not None else s * 0.45
    out = []
    er = s * 0.22
    if mood in ("happy", "sad", "wow"):
        for ex in (cx - eg, cx + eg):
            out.append(ellipse(ex, cy, er, er * 1.15, WHITE, OUTLINE, max(1.5, s * 0.05)))
            out.append(circle(ex + er * 0.15, cy + er * 0.15, er * 0.6, "#3b2418", None))
            out.append(circle(ex + er * 0.35, cy - er * 0.15, er * 0.22, WHITE, None))
    elif mood == "squint":
        for ex in (cx - eg, cx + eg):
            out.append(path("M%s %s Q%s %s %s %s" % (f(ex - er), f(cy + er * 0.2), f(ex), f(cy - er * 0.9),
                                                     f(ex + er), f(cy + er * 0.2)), None, OUTLINE, max(2, s * 0.08)))
    my = cy + s * 0.42
    mw = s * 0.28
    sw = max(1.5, s * 0.07)
    if mood == "sad":
        out.append(path("M%s %s Q%s %s %s %s" % (f(cx - mw), f(my + mw * 0.5), f(cx), f(my - mw * 0.4),
                                                 f(cx + mw), f(my + mw * 0.5)), None, OUTLINE, sw))
    elif mood == "wow":
        out.append(ellipse(cx, my, mw * 0.45, mw * 0.55, "#c2414b", OUTLINE, sw * 0.7))
    else:
        out.append(path("M%s %s Q%s %s %s %s Z" % (f(cx - mw), f(my - mw * 0.2), f(cx), f(my + mw * 1.1),
                                                   f(cx + mw), f(my - mw * 0.2)), "#c2414b", OUTLINE, sw))
    # rosy cheeks
    out.append(ellipse(cx - eg * 1.55, cy + s * 0.3, s * 0.13, s * 0.08, "#ff8a8a", None, opacity=0.6))
    out.append(ellipse(cx + eg * 1.55, cy + s * 0.3, s * 0.13, s * 0.08, "#ff8a8a", None, opacity=0.6))
    return "".join(out)


class Lcg:
    """Tiny fixed-seed random source so every run draws the same picture."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.s = (1103515245 * self.s + 12345) & 0x7FFFFFFF
        return self.s / 0x7FFFFFFF

    def uniform(self, a, b):
        return a + (b - a) * self.next()


def svg_doc(w, h, body, defs="", view=None):
    vb = view if view else "0 0 %d %d" % (w, h)
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="%s">\n<defs>%s</defs>\n%s\n</svg>\n' % (w, h, vb, defs, body))


def lin_grad(id_, x1, y1, x2, y2, stops):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        f(o), c, (' stop-opacity="%s"' % f(a)) if a is not None else "") for o, c, a in _stops(stops))
    return '<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>' % (
        id_, f(x1), f(y1), f(x2), f(y2), s)


def rad_grad(id_, cx, cy, r, stops, fx=None, fy=None):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        f(o), c, (' stop-opacity="%s"' % f(a)) if a is not None else "") for o, c, a in _stops(stops))
    extra = ""
    if fx is not None:
        extra = ' fx="%s" fy="%s"' % (f(fx), f(fy))
    return '<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>' % (
        id_, f(cx), f(cy), f(r), extra, s)


def _stops(stops):
    for st in stops:
        if len(st) == 2:
            yield st[0], st[1], None
        else:
            yield st


def blur_filter(id_, sd):
    return ('<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
            '<feGaussianBlur stdDeviation="%s"/></filter>' % (id_, f(sd)))


def capsule_path(x1, y1, r1, x2, y2, r2):
    """Tapered capsule from circle (x1,y1,r1) to circle (x2,y2,r2) as one path (y-down coordinates)."""
    dx, dy = x2 - x1, y2 - y1
    L = math.hypot(dx, dy)
    ux, uy = dx / L, dy / L
    nx, ny = -uy, ux
    # tangent offset for unequal radii
    s = (r1 - r2) / L
    c = math.sqrt(max(0.0, 1 - s * s))
    ax, ay = ux * s + nx * c, uy * s + ny * c       # side A normal
    bx, by = ux * s - nx * c, uy * s - ny * c       # side B normal
    p1 = (x1 + ax * r1, y1 + ay * r1)
    p2 = (x2 + ax * r2, y2 + ay * r2)
    p3 = (x2 + bx * r2, y2 + by * r2)
    p4 = (x1 + bx * r1, y1 + by * r1)
    return ("M%s %s L%s %s A%s %s 0 1 0 %s %s L%s %s A%s %s 0 1 0 %s %s Z" % (
        f(p1[0]), f(p1[1]), f(p2[0]), f(p2[1]), f(r2), f(r2), f(p3[0]), f(p3[1]),
        f(p4[0]), f(p4[1]), f(r1), f(r1), f(p1[0]), f(p1[1])))


def fit_two_points(a_from, b_from, a_to, b_to):
    """The SVG transform (rotation, uniform scale, shift) that takes a_from to a_to and b_from to
    b_to: a drawing made in its own frame lands with two of its points exactly where they must be."""
    fx, fy = b_from[0] - a_from[0], b_from[1] - a_from[1]
    tx, ty = b_to[0] - a_to[0], b_to[1] - a_to[1]
    scale = math.hypot(tx, ty) / math.hypot(fx, fy)
    turn = math.degrees(math.atan2(ty, tx) - math.atan2(fy, fx))
    return "translate(%s %s) rotate(%s) scale(%s) translate(%s %s)" % (
        f(a_to[0]), f(a_to[1]), f(turn), f(scale), f(-a_from[0]), f(-a_from[1]))
