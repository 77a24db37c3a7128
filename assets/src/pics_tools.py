"""The treatment tools, their panel thumbs and the hint cards."""

import math
from artlib import (OUTLINE, WHITE, PALETTE, SKIN, f, path, circle, ellipse, rect, line, g, gloss, blob,
                    star, heart, rad_grad, lin_grad, Lcg, poly, smooth_closed, face, capsule_path,
                    fit_two_points)

P = PALETTE
METAL = "#cfd8e3"
METAL_D = "#8e9bb0"


def place(body, w, h, box_x, box_y, box_w, box_h):
    """Fit a (w x h) drawing into a box, keeping proportions and centring."""
    s = min(box_w / w, box_h / h)
    x = box_x + (box_w - w * s) / 2
    y = box_y + (box_h - h * s) / 2
    return g(body, transform="translate(%s %s) scale(%s)" % (f(x), f(y), f(s)))


# ---------------- tools, each for its own canvas ----------------

def clipper_flat(open_=True):
    """Nail clipper lying along x, the back at x 0 and the jaws at the front (220, 0)."""
    gap = 12 if open_ else 4
    lever_end = -78 if open_ else -40
    return "".join([
        # the dark inside between the bars, so that the body is solid under a finger
        path("M8 0 L196 %s L206 0 L196 %s Z" % (f(-gap + 2), f(gap - 2)), METAL_D, OUTLINE, 4),
        # two springy bars joined at the back, with the cutting jaws at the front
        path("M8 2 L196 %s Q214 %s 220 2 L206 4 Q200 %s 190 %s L10 12 Q0 8 8 2 Z" % (
            f(gap), f(gap + 2), f(gap + 20), f(gap + 20)), METAL, OUTLINE, 6),
        path("M8 -2 L196 %s Q214 %s 220 -2 L206 -4 Q200 %s 190 %s L10 -12 Q0 -8 8 -2 Z" % (
            f(-gap), f(-gap - 2), f(-gap - 20), f(-gap - 20)), "#eef3f8", OUTLINE, 6),
        circle(14, 0, 7, METAL_D, OUTLINE, 4),
        gloss(100, gap * 0.5 + 6, 60, 2.5, 0, 0.9),
        # the pin and the lever you press
        rect(163, -gap - 30, 14, gap * 2 + 40, 6, METAL_D, OUTLINE, 4),
        path("M176 %s Q120 %s 40 %s Q18 %s 18 %s Q20 %s 42 %s Q120 %s 170 %s Z" % (
            f(-gap - 40), f(-gap - 40 + (lever_end + 40) * 0.4), f(lever_end - 6), f(lever_end - 4),
            f(lever_end + 8), f(lever_end + 20), f(lever_end + 16), f(-gap - 24 + (lever_end + 40) * 0.4),
            f(-gap - 20)), P["pink"], OUTLINE, 6),
        circle(36, lever_end + 6, 6, "#ffd1ea", None),
        circle(170, -gap - 30, 9, "#eef3f8", OUTLINE, 4),
    ])


# Every held tool is drawn so that the point under the child's finger (its anchor) is on the
# grip and its working point is on the part that works; GRIPS and WORK_POINTS are those two
# points in picture pixels (y down), taken from the tool table's anchors and working points.
GRIPS = {"clipper": (95, 88), "shower": (210, 50), "dryer": (192, 40), "zapper": (0, 150),
         "brush": (58, 62.4), "spray": (45, 136), "tube": (40, 39)}
WORK_POINTS = {"clipper": (185, 171), "shower": (110, 120), "dryer": (70, 120), "zapper": (145, 5),
               "brush": (285, 307), "tube": (195, 190)}
# Where the tools' own particles start (the shower's spray, the dryer's air), in picture pixels.
SHOWER_ROSE = (50, 50)
DRYER_OUTLET = (150, 110)
# The spray's mist is its own picture, a child of the can: it starts at the nozzle (70, 10)
# and the working point (130, 10) lies in it, 60 pixels out, at every scale of its pulse.
SPRAY_NOZZLE = (70, 10)

# A point on the body between the bars and the jaws' tip, in clipper_flat's frame.
CLIPPER_BODY = (67, 0)
CLIPPER_JAWS = (219, 0)


def clipper(open_=True):
    """190 x 176: nail clipper held by its body at the centre; the jaws cut at the bottom-right
    corner. Open and closed share one placement, so the jaws stay put when they close."""
    place_ = fit_two_points(CLIPPER_BODY, CLIPPER_JAWS, GRIPS["clipper"], WORK_POINTS["clipper"])
    body = g(clipper_flat(open_), transform=place_)
    if open_:
        return body
    # the clipped-off tip of the nail, carried away in the closed jaws
    wx, wy = WORK_POINTS["clipper"]
    return body + path("M%s %s q10 -14 24 -6 q-4 10 -20 12 z" % (f(wx - 26), f(wy - 4)),
                       "#fff3f5", "#d77b8c", 3)


def clipper_jaws_region():
    cx, cy = WORK_POINTS["clipper"]
    return circle(cx - 12, cy - 11, 24, WHITE, None)


def water_jet(x0, y0, x1, y1, spread):
    """A fan of water from a shower rose at (x0, y0) to beyond (x1, y1)."""
    ang = math.atan2(y1 - y0, x1 - x0)
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -math.sin(ang), math.cos(ang)
    ux, uy = math.cos(ang), math.sin(ang)

    def at(t, side):
        w = 18 + (spread - 18) * t / length
        return x0 + ux * t + nx * w * side, y0 + uy * t + ny * w * side

    a, b, c, d = at(16, -1), at(length, -1), at(length, 1), at(16, 1)
    tip = (x0 + ux * (length + 14), y0 + uy * (length + 14))
    fan = path("M%s %s L%s %s Q%s %s %s %s L%s %s Z" % (
        f(a[0]), f(a[1]), f(b[0]), f(b[1]), f(tip[0]), f(tip[1]), f(c[0]), f(c[1]), f(d[0]), f(d[1])),
        "#bfe9ff", "#3b95e0", 4)
    streaks = []
    for side in (-0.6, 0, 0.6):
        s0, s1 = at(26, side), at(length - 6, side)
        streaks.append(line(s0[0], s0[1], s1[0], s1[1], WHITE, 5, opacity=0.9))
    drops = [circle(*at(length - 20, side), 4.5, "#3aa0ff", None) for side in (-0.3, 0.3)]
    return fan + "".join(streaks) + "".join(drops)


def shower_tool():
    """280 x 200: hand shower held by the handle on the right; its rose at the upper left sprays a
    fan of water down to the right, over the working point."""
    rx, ry = SHOWER_ROSE
    wx, wy = WORK_POINTS["shower"]
    turn = math.degrees(math.atan2(wy - ry, wx - rx))
    return "".join([
        water_jet(rx, ry, wx + 16, wy + 18, 40),
        # handle from the rose's back to the right edge
        path("M66 30 L262 30 Q276 30 276 46 Q276 62 262 62 L70 66 Z", P["teal"], OUTLINE, 6),
        rect(236, 34, 12, 24, 5, "#1f9e93", None),
        gloss(170, 40, 70, 4, -1, 0.55),
        # the rose, seen from the side of its face
        g([ellipse(0, 0, 26, 46, "#e9f6ff", OUTLINE, 6),
           ellipse(6, 0, 14, 34, "#bfe6ff", OUTLINE, 4)] +
          [circle(8, dy, 3.5, "#3aa0ff", None) for dy in (-22, -11, 0, 11, 22)],
          transform="translate(%s %s) rotate(%s)" % (f(rx), f(ry), f(turn))),
    ])


def shower_jet_region():
    wx, wy = WORK_POINTS["shower"]
    return circle(wx + 4, wy + 4, 30, WHITE, None)


def air_gusts(x0, y0, x1, y1):
    """Three bands of blown air from an outlet at (x0, y0) leftwards to (x1, y1)."""
    parts = []
    for dy, width in ((-26, 9), (0, 16), (26, 9)):
        mid = (x0 + x1) / 2
        parts.append(path("M%s %s Q%s %s %s %s" % (f(x0), f(y0 + dy * 0.5), f(mid), f(y0 + dy - 8),
                                                   f(x1), f(y1 + dy)), None, "#7cc8ff", width + 6))
        parts.append(path("M%s %s Q%s %s %s %s" % (f(x0), f(y0 + dy * 0.5), f(mid), f(y0 + dy - 8),
                                                   f(x1), f(y1 + dy)), None, "#e4f5ff", width))
    return "".join(parts)


def dryer():
    """240 x 200: hair dryer held by its handle at the top; the air leaves the outlet on the left
    and blows over the working point."""
    ox, oy = DRYER_OUTLET
    wx, wy = WORK_POINTS["dryer"]
    return "".join([
        air_gusts(ox - 8, oy, wx - 44, wy + 4),
        # handle rising from the barrel
        path("M178 4 L206 4 Q214 4 212 14 L206 84 L180 84 L172 14 Q170 4 178 4 Z", P["purple"], OUTLINE, 6),
        rect(180, 30, 26, 8, 4, "#8451e0", None),
        # barrel out to the outlet
        path("M%s %s L200 %s L200 %s L%s %s Z" % (f(ox + 2), f(oy - 28), f(oy - 34), f(oy + 34), f(ox + 2),
                                                f(oy + 28)), P["pink"], OUTLINE, 6),
        rect(ox - 8, oy - 34, 16, 68, 6, "#ff5a9a", OUTLINE, 6),
        # round back with vents
        circle(198, oy, 38, P["pink"], OUTLINE, 6),
        circle(198, oy, 21, "#ffd1ea", OUTLINE, 4),
        line(188, oy - 7, 208, oy - 7, OUTLINE, 3), line(186, oy, 210, oy, OUTLINE, 3),
        line(188, oy + 7, 208, oy + 7, OUTLINE, 3),
        gloss(180, oy - 22, 15, 5, -30, 0.6),
    ])


def dryer_air_region():
    wx, wy = WORK_POINTS["dryer"]
    return rect(wx - 34, wy - 40, 68, 72, 0, WHITE, None)


def zapper():
    """150 x 150: germ-zapper wand held at its end in the bottom-left corner; its star, which
    zaps, has a point at the top-right corner."""
    gx, gy = GRIPS["zapper"]
    wx, wy = WORK_POINTS["zapper"]
    sx, sy = wx - 17, wy + 17   # the star's centre, one point aimed at the working point
    return "".join([
        path(capsule_path(gx + 11, gy - 11, 13, sx - 14, sy + 14, 8), P["blue"], OUTLINE, 6),
        path(capsule_path(gx + 11, gy - 11, 13, gx + 36, gy - 36, 13), "#2b6fd6", OUTLINE, 5),
        line(gx + 46, gy - 52, sx - 26, sy + 26, WHITE, 4, opacity=0.6),
        star(sx, sy, 26, 12, P["yellow"], OUTLINE, 5, 5, -45),
        circle(sx, sy, 7, WHITE, None, opacity=0.9),
        circle(wx - 2, wy + 2, 5, "#fff3b0", OUTLINE, 3),
        path("M%s %s l-10 -4 M%s %s l4 10" % (f(sx - 30), f(sy - 12), f(sx + 12), f(sy + 30)), None,
             "#ffb703", 4),
    ])


def zapper_star_region():
    wx, wy = WORK_POINTS["zapper"]
    return circle(wx - 17, wy + 17, 27, WHITE, None)


def brush(frame=1):
    """290 x 312: scrubbing brush held by its handle at the upper left; its tuft of bristles ends
    in the bottom-right corner at the working point. Frames 2 and 3 bend the tuft, sweeping."""
    bend = {1: 0, 2: 14, 3: -14}[frame]
    length = math.dist(GRIPS["brush"], WORK_POINTS["brush"])
    tip = length + 6
    head0, head1 = length - 150, length - 92
    tuft = path("M%s -32 C%s -34 %s %s %s %s C%s %s %s 34 %s 32 Z" % (
        f(head1 - 2), f(head1 + 40), f(tip - 24), f(-18 + bend), f(tip), f(bend * 0.6), f(tip - 24), f(18 + bend),
        f(head1 + 40), f(head1 - 2)),
        "#a86b35", OUTLINE, 6)
    hairs = "".join(path("M%s %s Q%s %s %s %s" % (f(head1 + 4), f(y), f(tip - 34), f(y * 0.7 + bend * 0.6),
                                                    f(tip - 14 - abs(y) * 0.6), f(y * 0.3 + bend * 0.6)),
                         None, "#6e4220", 3) for y in (-22, -8, 8, 22))
    body = [
        # handle, held a little below its rounded end
        path(capsule_path(-26, 0, 14, head0 + 4, 0, 18), P["orange"], OUTLINE, 8),
        circle(-22, 0, 6, "#ffd9a0", OUTLINE, 4),
        gloss(70, -7, 70, 4, 0, 0.5),
        tuft, hairs,
        # head
        rect(head0, -36, head1 - head0, 72, 16, P["yellow"], OUTLINE, 8),
        gloss(head0 + 24, -22, 16, 5, 0, 0.6),
    ]
    return g(body, transform=fit_two_points((0, 0), (length, 0), GRIPS["brush"], WORK_POINTS["brush"]))


def brush_tuft_region():
    wx, wy = WORK_POINTS["brush"]
    return circle(wx - 30, wy - 32, 44, WHITE, None)


def cotton(bloody=False):
    """110 x 90: fluffy cotton ball."""
    parts = [path(smooth_closed([(14, 52), (20, 30), (40, 18), (60, 14), (82, 22), (98, 40), (98, 62), (80, 78),
                                 (56, 82), (30, 78)]), WHITE, "#9aa9bb", 5)]
    parts += [path("M34 40 Q44 30 56 36", None, "#dbe4ee", 4), path("M58 58 Q70 50 80 58", None, "#dbe4ee", 4)]
    if bloody:
        rnd = Lcg(3)
        for i in range(5):
            parts.append(blob(rnd.uniform(30, 80), rnd.uniform(34, 70), rnd.uniform(5, 9), 6, 60 + i, 0.3,
                              "#f0455a", None))
    return "".join(parts)


def ice_cube():
    """110 x 110: ice cube with a smile."""
    return "".join([
        path("M18 38 L58 20 L96 36 L92 84 L54 102 L16 84 Z", "url(#ic)", "#3b8fd9", 5),
        path("M18 38 L56 56 L96 36 M56 56 L54 102", None, "#7ec4f5", 4),
        gloss(40, 38, 14, 5, -25, 0.8), gloss(30, 66, 4, 10, 0, 0.5),
        face(76, 64, 26, "happy"),
    ]), lin_grad("ic", 0, 0, 1, 1, [(0, "#e4f6ff"), (1, "#9ed8ff")])


def bone(x1, y1, x2, y2, w, fill="#f4fbff", stroke="#bcd6ee"):
    """A small long bone from (x1, y1) to (x2, y2): a shaft with a double knob at each end."""
    a = math.atan2(y2 - y1, x2 - x1)
    nx, ny = -math.sin(a) * w * 0.42, math.cos(a) * w * 0.42
    out = [path(capsule_path(x1, y1, w * 0.36, x2, y2, w * 0.36), fill, stroke, 3)]
    for x, y in ((x1, y1), (x2, y2)):
        out.append(circle(x + nx, y + ny, w * 0.34, fill, stroke, 3))
        out.append(circle(x - nx, y - ny, w * 0.34, fill, stroke, 3))
    out.append(path(capsule_path(x1, y1, w * 0.3, x2, y2, w * 0.3), fill, None))
    return "".join(out)


# The x-ray film's hand: per finger the tip (x, y), the direction down the finger, the bones'
# lengths from the tip down and their width; the middle finger is the hurt one.
XRAY_FINGERS = [((56, 66), (-0.16, 1), (30, 38, 48), 18), ((110, 30), (0, 1), (34, 44, 56), 21),
                ((164, 56), (0.16, 1), (30, 40, 50), 18)]


def xray(mended):
    """220 x 260: x-ray film of a hand, three fingers and the palm, the bones glowing white in
    the soft blue of the flesh; the middle finger's middle bone is cracked (mended: plastered)."""
    flesh, bones = [], []
    crack_at = None
    for i, ((tx, ty), (dx, dy), lengths, w) in enumerate(XRAY_FINGERS):
        L = math.hypot(dx, dy)
        dx, dy = dx / L, dy / L
        flesh.append(path(capsule_path(tx + dx * 10, ty + dy * 10, w + 10, tx + dx * 300, ty + dy * 300, w + 14),
                          "#6f9fd8", None, opacity=0.55))
        y = 8
        for k, length in enumerate(lengths):
            x1, y1 = tx + dx * y, ty + dy * y
            x2, y2 = tx + dx * (y + length), ty + dy * (y + length)
            bones.append(bone(x1, y1, x2, y2, w * (0.9 + 0.1 * k)))
            if i == 1 and k == 1:
                crack_at = ((x1 + x2) / 2, (y1 + y2) / 2)
            y += length + 12
        # the palm bone below the finger, running off the film
        x1, y1 = tx + dx * y, ty + dy * y
        bones.append(bone(x1, y1, tx + dx * (y + 90), ty + dy * (y + 90), w * 1.15))
    cx, cy = crack_at
    parts = [rect(6, 6, 208, 248, 22, "url(#xf)", OUTLINE, 6),
             '<clipPath id="xc"><rect x="9" y="9" width="202" height="242" rx="19"/></clipPath>',
             g(flesh + bones, clip_path="url(#xc)"),
             # the film's corner marks, as on a real one
             path("M20 222 v14 h14 M200 222 v14 h-14", None, "#9fc2ea", 3, opacity=0.8)]
    if mended:
        parts += [g([rect(-30, -13, 60, 26, 10, "#ffcf9e", OUTLINE, 4),
                     rect(-11, -9, 22, 18, 5, "#ffe7cc", None)],
                    transform="translate(%s %s) rotate(-8)" % (f(cx), f(cy))),
                  star(186, 34, 15, 7, P["yellow"], OUTLINE, 3), star(34, 206, 11, 5, P["yellow"], OUTLINE, 3)]
    else:
        parts.append(path("M%s %s l12 9 l8 -14 l12 16 l10 -8" % (f(cx - 21), f(cy - 2)), None, "#ff4d5e", 6))
    parts.append(gloss(50, 40, 26, 8, -30, 0.25))
    return "".join(parts), lin_grad("xf", 0, 0, 0, 1, [(0, "#2b4f86"), (1, "#173560")])


def spray_can():
    """90 x 170: spray bottle held round its middle; its nozzle at the top points right, where
    the mist picture starts."""
    nx, ny = SPRAY_NOZZLE
    return "".join([
        rect(14, 50, 62, 114, 20, "url(#sc)", OUTLINE, 6),
        rect(14, 84, 62, 44, 0, WHITE, None, opacity=0.85),
        path("M34 106 h22 M45 95 v22", None, "#ff4d5e", 7),
        rect(24, 32, 42, 22, 6, "#e6edf5", OUTLINE, 5),
        path("M30 32 L30 %s Q30 %s %s %s L%s %s L%s %s L44 %s L44 32 Z" % (
            f(ny + 4), f(ny - 4), f(38), f(ny - 4), f(nx + 2), f(ny - 5), f(nx + 2), f(ny + 5), f(ny + 8)),
            P["blue"], OUTLINE, 5),
        gloss(26, 80, 5, 20, 0, 0.6),
    ]), lin_grad("sc", 0, 0, 1, 0, [(0, "#7fe0a0"), (1, "#3fbf6f")])


MIST_W, MIST_H = 100, 60


def mist():
    """100 x 60: mist cone blowing right from the left middle, solid enough to be seen on the
    skin all the way to its end."""
    w, h = MIST_W, MIST_H
    parts = [path("M2 30 L%s 4 Q%s 30 %s 56 Z" % (f(w - 6), f(w + 2), f(w - 6)), "url(#mc)", "#f2c230", 3)]
    rnd = Lcg(9)
    for i in range(10):
        x = rnd.uniform(22, w - 10)
        spread = (x / w) * 22
        parts.append(circle(x, h / 2 + rnd.uniform(-spread, spread), rnd.uniform(2.5, 5), WHITE, None,
                            opacity=0.9))
    return "".join(parts), lin_grad("mc", 0, 0, 1, 0, [(0, "#ffe66d", 1), (1, "#fff3b0", 0.85)])


def tube():
    """200 x 195: cream tube held by its body near the crimped end at the upper left; its nozzle
    points into the bottom-right corner, with a dab of cream at the working point."""
    length = math.dist(GRIPS["tube"], WORK_POINTS["tube"]) / 0.8   # drawn at 0.8, to fit the corner
    cap, tip = length - 70, length - 10
    body = g([
        path("M-20 -28 L%s -25 Q%s -23 %s -12 L%s 12 Q%s 23 %s 25 L-20 28 Z" % (
            f(cap - 12), f(cap), f(cap), f(cap), f(cap), f(cap - 12)), "url(#tb)", OUTLINE, 6),
        rect(-32, -30, 16, 60, 4, "#e6edf5", OUTLINE, 5),
        path("M-32 -18 h16 M-32 -6 h16 M-32 6 h16 M-32 18 h16", None, METAL_D, 2),
        rect(10, -17, 60, 34, 12, WHITE, None, opacity=0.9),
        heart(40, 0, 11, P["red"], None),
        rect(cap - 2, -14, 24, 28, 6, P["blue"], OUTLINE, 5),
        path("M%s -7 L%s -4 L%s 4 L%s 7 Z" % (f(cap + 22), f(tip), f(tip), f(cap + 22)), "#e6edf5", OUTLINE, 4),
        gloss(30, -20, 44, 4, 0, 0.6),
    ], transform=fit_two_points((0, 0), (length, 0), GRIPS["tube"], WORK_POINTS["tube"]))
    wx, wy = WORK_POINTS["tube"]
    return body + blob(wx - 3, wy - 3, 9, 6, 3, 0.15, WHITE, "#9fb4c8", 3), \
        lin_grad("tb", 0, 0, 0, 1, [(0, "#a8e8ff"), (1, "#58b8ec")])


def tube_nozzle_region():
    wx, wy = WORK_POINTS["tube"]
    return circle(wx - 6, wy - 6, 16, WHITE, None)


def bandage_h(n, w=200, h=100, tall=False):
    """Plaster design n (0..9), lying across (tall=False) or standing (tall=True)."""
    designs = [
        ("#ffcf9e", "stars"), ("#ff9cc9", "hearts"), ("#9fd8ff", "dots"), ("#b6f0a8", "stripes"),
        ("#ffe27a", "smile"), ("#d4b8ff", "moons"), ("#ffb38a", "flowers"), ("#8ff0e0", "fish"),
        ("#ff8a8a", "rainbow"), ("#c9f0ff", "clouds"),
    ]
    col, kind = designs[n]
    L, S = (w, h) if not tall else (h, w)   # long and short side in the lying frame
    pad = 6
    parts = [rect(pad, pad + S * 0.12, L - 2 * pad, S * 0.76 - 2 * pad * 0 - 2, S * 0.36, col, OUTLINE, 5)]
    cx, cy = L / 2, S / 2
    pw, ph = L * 0.3, S * 0.46
    parts.append(rect(cx - pw / 2, cy - ph / 2, pw, ph, 10, "#fff4e6", "#e3b98e", 3))
    # air holes
    for x in (L * 0.14, L * 0.22, L * 0.78, L * 0.86):
        for y in (cy - S * 0.12, cy + S * 0.12):
            parts.append(circle(x, y, 2.6, OUTLINE, None, opacity=0.25))
    parts.append(gloss(L * 0.25, S * 0.3, L * 0.12, S * 0.05, 0, 0.55))
    strip = "".join(parts)
    if tall:
        strip = g(strip, transform="translate(%s 0) rotate(90)" % f(w))
        cx, cy = w / 2, h / 2
    parts = [strip]
    r = ph * 0.3
    if kind == "stars":
        parts.append(star(cx, cy, r * 1.3, r * 0.6, P["yellow"], OUTLINE, 3))
    elif kind == "hearts":
        parts.append(heart(cx, cy, r * 1.1, P["red"], OUTLINE, 3))
    elif kind == "dots":
        for dx, dy, c in ((-10, -8, P["blue"]), (10, -6, P["pink"]), (-6, 10, P["green"]), (10, 10, P["orange"])):
            parts.append(circle(cx + dx * r / 14, cy + dy * r / 14, r * 0.38, c, None))
    elif kind == "stripes":
        for i, c in enumerate((P["green"], P["blue"], P["pink"])):
            parts.append(rect(cx - pw * 0.35, cy - ph * 0.3 + i * ph * 0.22, pw * 0.7, ph * 0.14, 4, c, None))
    elif kind == "smile":
        parts.append(circle(cx, cy, r * 1.2, P["yellow"], OUTLINE, 3))
        parts.append(face(cx, cy - r * 0.2, r * 1.2, "happy"))
    elif kind == "moons":
        parts.append(path("M%s %s A%s %s 0 1 0 %s %s A%s %s 0 1 1 %s %s Z" % (
            f(cx + r * 0.3), f(cy - r), f(r), f(r), f(cx + r * 0.3), f(cy + r), f(r * 0.75), f(r * 0.75),
            f(cx + r * 0.3), f(cy - r)), P["purple"], OUTLINE, 3))
    elif kind == "flowers":
        for a in range(5):
            ang = a * 2 * math.pi / 5
            parts.append(circle(cx + r * 0.7 * math.cos(ang), cy + r * 0.7 * math.sin(ang), r * 0.5, P["pink"],
                                OUTLINE, 2.5))
        parts.append(circle(cx, cy, r * 0.45, P["yellow"], OUTLINE, 2.5))
    elif kind == "fish":
        parts.append(ellipse(cx - r * 0.2, cy, r * 1.0, r * 0.65, P["orange"], OUTLINE, 3))
        parts.append(path("M%s %s l%s %s l0 %s Z" % (f(cx + r * 0.7), f(cy), f(r * 0.6), f(-r * 0.5), f(r)),
                          P["orange"], OUTLINE, 3))
        parts.append(circle(cx - r * 0.7, cy - r * 0.1, r * 0.14, OUTLINE, None))
    elif kind == "rainbow":
        for i, c in enumerate((P["red"], P["yellow"], P["blue"])):
            rr = r * (1.3 - i * 0.35)
            parts.append(path("M%s %s A%s %s 0 0 1 %s %s" % (f(cx - rr), f(cy + r * 0.6), f(rr), f(rr),
                                                             f(cx + rr), f(cy + r * 0.6)), None, c, r * 0.3))
    elif kind == "clouds":
        parts.append(path(smooth_closed([(cx - r * 1.2, cy + r * 0.5), (cx - r, cy - r * 0.1),
                                         (cx - r * 0.3, cy - r * 0.7), (cx + r * 0.5, cy - r * 0.5),
                                         (cx + r * 1.2, cy + r * 0.1), (cx + r * 0.9, cy + r * 0.6)]),
                          WHITE, "#7ab8e8", 3))
    return "".join(parts)


def patch_icon():
    return "".join([circle(55, 55, 46, "#ffe9cc", "#c98f5a", 5), circle(55, 55, 22, "#f7e0c0", "#e0b98a", 3)])


def color_patch_icon():
    return "".join([circle(55, 55, 46, WHITE, OUTLINE, 5), star(55, 56, 24, 11, "#ffffff", OUTLINE, 4),
                    circle(24, 30, 8, P["pink"], None), circle(88, 34, 8, P["blue"], None),
                    circle(86, 84, 8, P["green"], None), circle(26, 82, 8, P["yellow"], None)])


# name -> (drawer returning body or (body, defs), w, h)
def tool_art():
    return {
        "clipper": (lambda: clipper(True), 190, 176),
        "shower": (shower_tool, 280, 200),
        "dryer": (dryer, 240, 200),
        "zapper": (zapper, 150, 150),
        "brush": (lambda: brush(1), 290, 312),
        "cotton": (lambda: cotton(False), 110, 90),
        "ice": (ice_cube, 110, 110),
        "xray": (lambda: xray(False), 220, 260),
        "spray": (spray_can, 90, 170),
        "plaster": (lambda: bandage_h(0), 200, 100),   # = Use_Bandage_0, the tool before a choice
        "tube": (tube, 200, 195),
        "patch": (patch_icon, 110, 110),
        "cpatch": (color_patch_icon, 110, 110),
    }


def split(res):
    return res if isinstance(res, tuple) else (res, "")


THUMB_COLORS = [None, "#ffd6e8", "#c9f0ff", "#e8dcff", "#fff1b8", "#ffe0c2", "#e6f7ff", "#d6f5ff",
                "#dfe9ff", "#d9f7e0", "#ffe4d6", "#d6f2ff", "#ffe0f0"]
THUMB_TOOLS = [None, "clipper", "shower", "dryer", "zapper", "brush", "cotton", "ice", "xray", "spray",
               "plaster", "tube", "patch"]


THUMB_CROP = {"dryer": (20, 0, 220, 200), "shower": (0, 0, 280, 170)}


def thumb(i):
    def fn():
        art = tool_art()
        name = THUMB_TOOLS[i]
        draw, w, h = art[name]
        body, defs = split(draw())
        if name in THUMB_CROP:
            cx, cy, w, h = THUMB_CROP[name]
            body = g(body, transform="translate(%s %s)" % (f(-cx), f(-cy)))
        out = [rect(6, 6, 118, 118, 30, THUMB_COLORS[i], OUTLINE, 6),
               gloss(40, 24, 26, 8, -10, 0.6),
               place(body, w, h, 16, 16, 98, 98)]
        return "".join(out), defs
    return fn


# ---------------- hint cards ----------------

def mini_finger(x, y, s=1.0, wound=True, color="#ff9aa2"):
    """A finger standing up, tip at the top, centred on x, tip top at y."""
    w = 70 * s
    d = "M%s %s L%s %s A%s %s 0 0 1 %s %s L%s %s Z" % (
        f(x - w / 2), f(y + 200 * s), f(x - w / 2), f(y + w / 2), f(w / 2), f(w / 2), f(x + w / 2), f(y + w / 2),
        f(x + w / 2), f(y + 200 * s))
    parts = [path(d, SKIN, "#6b3f2e", 6 * s)]
    nail_c = color if wound else "#ffc4cf"
    parts.append(rect(x - w * 0.3, y + w * 0.16, w * 0.6, w * 0.7, w * 0.26, nail_c, "#d77b8c", 4 * s))
    parts.append(path("M%s %s Q%s %s %s %s" % (f(x - w * 0.3), f(y + 120 * s), f(x), f(y + 130 * s),
                                               f(x + w * 0.3), f(y + 120 * s)), None, "#c97d5d", 4 * s))
    return "".join(parts)


def hint(stage):
    def fn():
        art = tool_art()
        defs = [""]
        parts = [rect(8, 8, 284, 224, 40, "#fffbe6", OUTLINE, 7),
                 rect(20, 20, 260, 200, 30, None, "#ffe08a", 4, stroke_dasharray="10 12")]

        def tool(name, wp, target, s, flip=False, rot_=0):
            draw, w, h = art[name]
            body, d2 = split(draw())
            defs[0] += d2
            return g(body, transform="translate(%s %s) rotate(%s) scale(%s %s) translate(%s %s)" % (
                f(target[0]), f(target[1]), f(rot_), f(-s if flip else s), f(s), f(-wp[0]), f(-wp[1])))

        # Every tool is shown as the child holds it (never mirrored), working in its own
        # direction: those that work at their lower or upper right come from the finger's left.
        fx, fy = {1: (190, 96), 3: (190, 70), 4: (190, 60), 7: (100, 110), 8: (190, 30), 9: (96, 50),
                  10: (190, 100), 11: (96, 60), 12: (96, 60)}.get(stage, (100, 70))
        if stage == 0:
            fx = 190
        # the x-ray card shows only the finger that taps the film
        finger = "" if stage == 7 else mini_finger(fx, fy, 0.9, wound=stage < 9)
        under, over = [], []
        nail = (fx, fy + 33)
        if stage == 0:
            over.append(tool("clipper", WORK_POINTS["clipper"], (fx - 8, fy + 12), 0.6, rot_=-12))
            over.append(star(fx + 8, fy - 2, 9, 4, P["yellow"], OUTLINE, 3))
        elif stage == 1:
            over.append(tool("shower", WORK_POINTS["shower"], (fx - 4, fy + 34), 0.62))
        elif stage == 2:
            over.append(tool("dryer", WORK_POINTS["dryer"], (fx + 16, fy + 36), 0.62))
        elif stage == 3:
            under.append(germ_mini(fx + 2, nail[1] - 4, 20, P["green"]))
            under.append(germ_mini(fx - 14, nail[1] + 34, 14, P["purple"]))
            over.append(tool("zapper", WORK_POINTS["zapper"], (fx - 22, nail[1] + 10), 0.8))
        elif stage == 4:
            for dx, dy in ((12, 36), (-8, 48), (4, 60), (-12, 70)):
                under.append(circle(fx + dx, fy + dy, 5, "#9a8a7a", OUTLINE, 2))
            over.append(tool("brush", WORK_POINTS["brush"], (fx - 6, fy + 74), 0.42))
            over.append(arrow(fx - 30, fy + 150, fx + 10, fy + 118, "#ff7eb6"))
        elif stage == 5:
            for dx, dy in ((18, 62), (-16, 84)):
                under.append(path("M%s %s c6 9 8 12 8 15 a8 8 0 0 1 -16 0 c0 -3 2 -6 8 -15 z" % (
                    f(fx + dx), f(fy + dy)), "#f0455a", "#c22a44", 2))
            over.append(tool("cotton", (55, 45), (fx + 46, fy + 44), 0.9))
            over.append(arrow(fx + 110, fy + 20, fx + 96, fy + 40))
        elif stage == 6:
            under.append(ellipse(fx + 16, fy + 10, 22, 18, "#a894ff", "#6a55d8", 3))
            over.append(tool("ice", (55, 60), (fx + 60, fy + 26), 0.85, rot_=10))
            over.append(path("M%s %s l10 -10 M%s %s l14 0 M%s %s l10 10" % (
                f(fx + 110), f(fy + 2), f(fx + 116), f(fy + 26), f(fx + 110), f(fy + 50)), None, "#7ec4f5", 5))
        elif stage == 7:
            under.append(tool("xray", (110, 130), (160, 112), 0.68, rot_=6))
            over.append(mini_finger(fx + 62, fy + 6, 0.9, wound=False))
            over.append(tap_mark(fx + 62, fy + 14))
        elif stage == 8:
            # the can's nozzle is at its top right and the mist leaves it to the right, a little
            # upwards, onto the graze in the finger's middle
            under.append(ellipse(fx, fy + 96, 26, 20, "#ff9a9a", "#e05563", 3))
            mb, md = mist()
            defs[0] += md
            nozzle = (fx - 100, fy + 124)
            over.append(g(mb, transform="translate(%s %s) rotate(-14) scale(1.0) translate(0 %s)" % (
                f(nozzle[0]), f(nozzle[1]), f(-MIST_H / 2))))
            over.append(tool("spray", SPRAY_NOZZLE, nozzle, 0.6))
        elif stage == 9:
            under.append(g(bandage_h(0), transform="translate(%s %s) rotate(-90) scale(0.72) translate(-100 -50)" % (
                f(fx), f(fy + 110))))
            over.append(arrow(210, 110, 150, 140))
            over.append(g(bandage_h(0), transform="translate(225 90) scale(0.5) translate(-100 -50)"))
        elif stage == 10:
            under.append(blob(fx + 2, nail[1], 18, 6, 4, 0.2, WHITE, "#9fb4c8", 3))
            over.append(tool("tube", WORK_POINTS["tube"], (fx - 16, nail[1] + 2), 0.5, rot_=10))
        elif stage == 11:
            under.append(circle(fx, fy + 42, 30, "#ffe9cc", "#c98f5a", 4))
            over.append(tool("patch", (55, 55), (220, 110), 0.9))
            over.append(arrow(180, 96, 140, 76))
        elif stage == 12:
            under.append(circle(fx, fy + 42, 30, "#ffd1ea", "#d9488f", 4))
            under.append(star(fx, fy + 42, 16, 7, P["yellow"], OUTLINE, 3))
            over.append(tool("cpatch", (55, 55), (215, 100), 0.95))
            over.append(g(pencil_body("#ff5a5f"), transform="translate(200 175) rotate(-10) scale(0.8) "
                                                             "translate(-60 -45)"))
        parts.append(g([finger] + under + over, clip_path="url(#cardclip)"))
        d = defs[0] + '<clipPath id="cardclip"><rect x="11" y="11" width="278" height="218" rx="37"/></clipPath>'
        return "".join(parts), d
    return fn


def arrow(x1, y1, x2, y2, color="#ff7eb6"):
    a = math.atan2(y2 - y1, x2 - x1)
    hx1 = x2 - 16 * math.cos(a - 0.6)
    hy1 = y2 - 16 * math.sin(a - 0.6)
    hx2 = x2 - 16 * math.cos(a + 0.6)
    hy2 = y2 - 16 * math.sin(a + 0.6)
    return path("M%s %s L%s %s M%s %s L%s %s L%s %s" % (f(x1), f(y1), f(x2), f(y2), f(hx1), f(hy1), f(x2), f(y2),
                                                        f(hx2), f(hy2)), None, color, 8)


def tap_mark(x, y):
    return "".join(path("M%s %s l%s %s" % (f(x + 60 * math.cos(a)), f(y + 70 * math.sin(a)), f(14 * math.cos(a)),
                                            f(14 * math.sin(a))), None, "#ff7eb6", 6)
                   for a in (-2.4, -1.57, -0.7))


def germ_mini(cx, cy, r, col):
    return blob(cx, cy, r, 9, int(cx + cy), 0.12, col, OUTLINE, 3) + face(cx, cy - r * 0.1, r * 0.9, "happy")


def pencil_body(col):
    """120 x 90 pencil lying diagonally, tip at the upper right."""
    return g([
        path("M-48 -16 L30 -16 L60 0 L30 16 L-48 16 Q-58 16 -58 0 Q-58 -16 -48 -16 Z", col, OUTLINE, 5),
        path("M30 -16 L60 0 L30 16 Z", "#ffe0b2", OUTLINE, 4),
        path("M50 -5 L60 0 L50 5 Z", col, OUTLINE, 2),
        rect(-44, -8, 68, 5, 2.5, WHITE, None, opacity=0.45),
        path("M-58 -6 L-46 -6 M-58 6 L-46 6", None, OUTLINE, 2, opacity=0.4),
    ], transform="translate(60 46) rotate(-26)")


# The part of each held tool that works, as a region of its picture: the generator writes the
# picture clipped to it beside the pictures (assets/masks/NAME.work.png), and the game's tests
# check that the working point lands on it. A tool that works with all of itself (cotton, ice,
# plaster, patches) needs none: its own picture is the mask.
def work_parts():
    return [
        ("UsedTool_1_1.png", 190, 176, lambda: clipper(True), clipper_jaws_region),
        ("shower.png", 280, 200, shower_tool, shower_jet_region),
        ("user_Dyer_1.png", 240, 200, dryer, dryer_air_region),
        ("jurms-remove-tool.png", 150, 150, zapper, zapper_star_region),
        ("dustRemover_1.png", 290, 312, lambda: brush(1), brush_tuft_region),
        ("tube.png", 200, 195, tube, tube_nozzle_region),
        ("drug_spray2.png", MIST_W, MIST_H, mist, lambda: rect(0, 0, MIST_W, MIST_H, 0, WHITE, None)),
    ]


def work_masks():
    """(mask file, w, h, body, defs) for every tool in work_parts()."""
    out = []
    for name, w, h, draw, region in work_parts():
        body, defs = split(draw())
        clip = '<clipPath id="workpart">%s</clipPath>' % region()
        out.append((name[:-4] + ".work.png", w, h, g(body, clip_path="url(#workpart)"), defs + clip))
    return out


def register(pic):
    pic("UsedTool_1_1.png", 190, 176)(lambda: clipper(True))
    pic("UsedTool_1_2.png", 190, 176)(lambda: clipper(False))
    pic("shower.png", 280, 200)(shower_tool)
    pic("user_Dyer_1.png", 240, 200)(dryer)
    pic("jurms-remove-tool.png", 150, 150)(zapper)
    for i in (1, 2, 3):
        pic("dustRemover_%d.png" % i, 290, 312)((lambda k: lambda: brush(k))(i))
    pic("cottan.png", 110, 90)(lambda: cotton(False))
    pic("cottan blood.png", 110, 90)(lambda: cotton(True))
    pic("used_ice.png", 110, 110)(ice_cube)
    pic("crack-born.png", 220, 260)(lambda: xray(False))
    pic("xray.png", 220, 260)(lambda: xray(True))
    pic("drug_spray1.png", 90, 170)(spray_can)
    pic("drug_spray2.png", MIST_W, MIST_H)(mist)
    pic("tube.png", 200, 195)(tube)
    for n in range(10):
        pic("Use_Bandage_%d.png" % n, 200, 100)((lambda k: lambda: bandage_h(k))(n))
    for i in range(1, 13):
        pic("Panel_Thumb_%d.png" % i, 130, 130)(thumb(i))
    for s in range(13):
        pic("imgHint_%d.png" % s, 300, 240)(hint(s))
