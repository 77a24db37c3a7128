"""The big cartoon hand (back of a right hand, fingers spread) and its parts.

The hand picture is 956 x 1084.  Game positions on the hand are given with
the origin at the bottom-left (y up); helpers here take those numbers and
convert them with Y(y) = 1084 - y.
"""

import math
from artlib import (OUTLINE, SKIN, SKIN_DARK, SKIN_LINE, WHITE, f, path, circle, ellipse, g,
                    capsule_path, rad_grad, lin_grad)

W, H = 956, 1084


def Y(y):
    return H - y


# finger n: tip-circle centre, tip radius, base centre, base radius (y up).
# The nails sit at (791,943) (523,883) (313,800) (170,616) (60,440).
FINGERS = {
    1: ((800, 918), 104, (822, 360), 100),
    2: ((526, 860), 94, (575, 380), 92),
    3: ((318, 778), 86, (420, 400), 88),
    4: ((174, 596), 80, (330, 300), 86),
    5: ((84, 420), 72, (300, 150), 100),
}
NAILS = {1: (791, 943), 2: (523, 883), 3: (313, 800), 4: (170, 616), 5: (60, 440)}
NAIL_SIZE = {1: (84, 100), 2: (78, 94), 3: (72, 88), 4: (66, 82), 5: (64, 78)}


def finger_tilt(n):
    """Rotation in SVG degrees (clockwise) of finger n's axis from vertical."""
    (tx, ty), _, (bx, by), _ = FINGERS[n]
    return math.degrees(math.atan2(tx - bx, ty - by))


def palm_path():
    # rounded palm running off the bottom edge; the dip between fingers 1 and 2 is a soft U
    p = [(150, -20), (150, 200)]
    d = "M150 %s L150 %s C150 %s 230 %s 300 %s C360 %s 420 %s 470 %s C530 %s 580 %s 600 %s" % (
        f(Y(-20)), f(Y(200)), f(Y(380)), f(Y(470)), f(Y(500)), f(Y(540)), f(Y(560)), f(Y(575)),
        f(Y(590)), f(Y(610)), f(Y(660)))
    d += " C620 %s 705 %s 725 %s L760 %s C880 %s 950 %s 950 %s L955 %s Z" % (
        f(Y(595)), f(Y(590)), f(Y(660)), f(Y(700)), f(Y(700)), f(Y(600)), f(Y(420)), f(Y(-20)))
    return d


def silhouette_paths():
    out = [palm_path()]
    for n in (5, 4, 3, 2, 1):
        (tx, ty), tr, (bx, by), br = FINGERS[n]
        out.append(capsule_path(bx, Y(by), br, tx, Y(ty), tr))
    return out


def silhouette(fill="#000", extra=""):
    return "".join('<path d="%s" fill="%s" %s/>' % (d, fill, extra) for d in silhouette_paths())


def hand_defs(prefix="h"):
    return (rad_grad(prefix + "skin", 600, 420, 720, [(0, "#ffe6d2"), (0.65, SKIN), (1, "#ffc6a0")]).replace(
                "<radialGradient ", '<radialGradient gradientUnits="userSpaceOnUse" ')
            + rad_grad(prefix + "sore", 0.5, 0.5, 0.5, [(0, "#ff7b7b"), (0.6, "#ff9d9d"), (1, "#ffb3a8", 0)]))


def along(n, t, side=0.0):
    """Point on finger n's axis at t (0 base .. 1 tip centre), offset by side*radius (y-down)."""
    (tx, ty), tr, (bx, by), br = FINGERS[n]
    x = bx + (tx - bx) * t
    y = by + (ty - by) * t
    r = br + (tr - br) * t
    L = math.hypot(tx - bx, ty - by)
    nx, ny = (ty - by) / L, -(tx - bx) / L   # right-hand normal in y-up
    return x + nx * r * side, Y(y + ny * r * side), r


def crease(n, t, width=0.55, bend=14, sw=5, color=SKIN_LINE):
    x1, y1, r = along(n, t, -width)
    x2, y2, _ = along(n, t, width)
    mx, my, _ = along(n, t - 0.03, 0)
    return path("M%s %s Q%s %s %s %s" % (f(x1), f(y1), f(mx), f(my + bend), f(x2), f(y2)), None, color, sw,
                opacity=0.75)


def hand_body(hurt=None, prefix="h", outline_w=11):
    """Outline + skin + small details.  hurt = finger number whose nail is missing."""
    sil = silhouette_paths()
    out = []
    out += ['<path d="%s" fill="%s" stroke="%s" stroke-width="%d" stroke-linejoin="round"/>' % (
        d, OUTLINE, OUTLINE, outline_w * 2) for d in sil]
    out += ['<path d="%s" fill="url(#%sskin)"/>' % (d, prefix) for d in sil]
    # soft shading on each finger's left side
    for n in (1, 2, 3, 4, 5):
        (tx, ty), tr, (bx, by), br = FINGERS[n]
        x1, y1, _ = along(n, 0.35, -0.55)
        x2, y2, _ = along(n, 0.95, -0.55)
        out.append(path("M%s %s L%s %s" % (f(x1), f(y1), f(x2), f(y2)), None, "#ffffff", 16, opacity=0.35))
    # knuckle creases
    for n, ts in ((1, (0.55, 0.6)), (2, (0.55, 0.6)), (3, (0.5, 0.56)), (4, (0.5, 0.56)), (5, (0.45,))):
        for t in ts:
            out.append(crease(n, t, width=0.4, bend=8, sw=5))
    # gaps between the fingers carry on a little into the palm
    for a, b in ((1, 2), (2, 3), (3, 4)):
        xa, ya, _ = along(a, 0.18, -1.0)
        xb, yb, _ = along(b, 0.18, 1.0)
        mx, my = (xa + xb) / 2, (ya + yb) / 2
        out.append(path("M%s %s Q%s %s %s %s" % (f(mx), f(my - 20), f(mx + 4), f(my + 25), f(mx + 18), f(my + 55)),
                        None, SKIN_LINE, 6, opacity=0.6))
    if hurt:
        out.append(sore_nail_bed(hurt, prefix))
    return "".join(out)


def sore_nail_bed(n, prefix="h"):
    x, y = NAILS[n]
    w, h = NAIL_SIZE[n]
    rot = finger_tilt(n)
    return g([
        ellipse(x, Y(y), w * 0.95, h * 0.85, "url(#%ssore)" % prefix, None, 0),
        '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="#ff9aa2" stroke="#e0607a" stroke-width="5"/>' % (
            f(x - w / 2), f(Y(y) - h / 2), f(w), f(h), f(w * 0.45)),
        ellipse(x - w * 0.15, Y(y) - h * 0.2, w * 0.16, h * 0.12, WHITE, None, 0, opacity=0.5),
    ], transform="rotate(%s %s %s)" % (f(rot), f(x), f(Y(y))))


def nail_shape(cx, cy, w, h, rot, fill="#ffc4cf", sw=5):
    """A clean pink nail centred at (cx, cy) in SVG coords."""
    return g([
        '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="%s"/>' % (
            f(cx - w / 2), f(cy - h / 2), f(w), f(h), f(w * 0.45), fill, "#d77b8c", f(sw)),
        # white free edge at the tip
        path("M%s %s Q%s %s %s %s" % (f(cx - w * 0.36), f(cy - h * 0.3), f(cx), f(cy - h * 0.5),
                                      f(cx + w * 0.36), f(cy - h * 0.3)), None, "#fff3f5", sw * 1.6),
        # half-moon at the base
        path("M%s %s Q%s %s %s %s" % (f(cx - w * 0.25), f(cy + h * 0.36), f(cx), f(cy + h * 0.12),
                                      f(cx + w * 0.25), f(cy + h * 0.36)), None, "#fff0f2", sw, opacity=0.8),
        ellipse(cx - w * 0.2, cy - h * 0.05, w * 0.09, h * 0.22, WHITE, None, 0, opacity=0.7),
    ], transform="rotate(%s %s %s)" % (f(rot), f(cx), f(cy)))


def all_nails(skip=None):
    return "".join(nail_shape(x, Y(y), NAIL_SIZE[n][0], NAIL_SIZE[n][1], finger_tilt(n))
                   for n, (x, y) in NAILS.items() if n != skip)
