"""The big cartoon hand (back of a right hand, fingers spread) and its parts.

The hand picture is 956 x 1084.  Game positions on the hand are given with
the origin at the bottom-left (y up); helpers here take those numbers and
convert them with Y(y) = 1084 - y.
"""

import math
from artlib import (OUTLINE, SKIN, SKIN_DARK, SKIN_LINE, WHITE, f, path, circle, ellipse, g,
                    capsule_path, rad_grad, lin_grad, smooth_closed)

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
    5: ((86, 420), 68, (300, 150), 100),
}
NAILS = {1: (791, 943), 2: (523, 883), 3: (313, 800), 4: (170, 616), 5: (60, 440)}
NAIL_SIZE = {1: (84, 100), 2: (78, 94), 3: (72, 88), 4: (66, 82), 5: (64, 78)}


def finger_tilt(n, fingers=None):
    """Rotation in SVG degrees (clockwise) of finger n's axis from vertical."""
    (tx, ty), _, (bx, by), _ = (fingers or FINGERS)[n]
    return math.degrees(math.atan2(tx - bx, ty - by))


# Finger tips are a little squarer than half circles (a superellipse), so that the bump, the
# clipper's mark and the ice mark at the tip's corners lie on the finger.  Per finger:
# half-width at the tip centre on the left / right, reach beyond the tip centre, and the
# squareness (2 = round) of the left / right corner.
TIPS = {
    1: (116, 118, 112, 4.2, 4.0),
    2: (96, 98, 96, 3.2, 3.4),
    3: (76, 90, 86, 3.0, 3.0),   # slim on the left: whole on the screen at finger 1's zoom too
    4: (84, 88, 84, 3.0, 3.2),
    5: (68, 68, 68, 2.0, 2.0),   # the thumb keeps a round tip
}


def finger_points(n, fingers=None, tips=None):
    """Outline of finger n as SVG points: straight tapered sides, superellipse tip, round base."""
    fingers = fingers or FINGERS
    tips = tips or TIPS
    (tx, ty), tr, (bx, by), br = fingers[n]
    aL, aR, b, pL, pR = tips[n]
    L = math.hypot(tx - bx, ty - by)
    ux, uy = (tx - bx) / L, (ty - by) / L          # along the finger, y up
    nx, ny = uy, -ux                                # to the finger's right, y up

    def pt(lat, lng):
        return (bx + nx * lat + ux * lng, Y(by + ny * lat + uy * lng))

    pts = []
    for i in range(13):                             # round base, right to left underneath
        a = -math.pi * i / 12
        pts.append(pt(br * math.cos(a), br * math.sin(a)))
    steps = 48
    for i in range(steps + 1):                      # tip, left corner to right corner
        t = math.pi * (1 - i / steps)
        c, s_ = math.cos(t), math.sin(t)
        a_, p_ = (aL, pL) if c < 0 else (aR, pR)
        lat = a_ * math.copysign(abs(c) ** (2 / p_), c)
        lng = b * abs(s_) ** (2 / p_)
        pts.append(pt(lat, L + lng))
    return pts


def points_path(pts):
    return "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts) + " Z"


def thumb_path():
    # the thumb: a tapered capsule with a plump outer side below its tip (a soft pad that
    # curves back into the side of the palm)
    pts = [(30, 425), (17, 368), (24, 312), (52, 256), (100, 205), (134, 160), (148, 110), (150, 40),
           (150, -40), (250, -40), (240, 330), (120, 420), (70, 440)]
    return smooth_closed([(x, Y(y)) for x, y in pts], k=0.6)


def palm_path():
    # rounded palm running off the bottom edge; the dip between fingers 1 and 2 is a soft U; on
    # the right the side of the hand narrows a little into the wrist, with its outline inside
    # the picture, and runs off the bottom edge
    d = "M150 %s L150 %s C150 %s 230 %s 300 %s C360 %s 420 %s 470 %s C530 %s 580 %s 600 %s" % (
        f(Y(-20)), f(Y(200)), f(Y(380)), f(Y(470)), f(Y(500)), f(Y(540)), f(Y(560)), f(Y(575)),
        f(Y(590)), f(Y(610)), f(Y(660)))
    d += " C620 %s 705 %s 725 %s L760 %s C840 %s 905 %s 915 %s C920 %s 922 %s 921 %s C919 %s 908 %s 900 %s L897 %s Z" % (
        f(Y(595)), f(Y(590)), f(Y(660)), f(Y(700)), f(Y(700)), f(Y(640)), f(Y(560)), f(Y(480)), f(Y(420)),
        f(Y(360)), f(Y(250)), f(Y(110)), f(Y(20)), f(Y(-20)))
    return d


def silhouette_paths(fingers=None, tips=None, thumb=True, palm=None):
    fingers = fingers or FINGERS
    out = [palm or palm_path()]
    if thumb:
        out.append(points_path(finger_points(5, fingers, tips)))
        out.append(thumb_path())
    elif 5 in fingers:
        out.append(points_path(finger_points(5, fingers, tips)))
    for n in (4, 3, 2, 1):
        if n in fingers:
            out.append(points_path(finger_points(n, fingers, tips)))
    return out


def silhouette(fill="#000", extra=""):
    return "".join('<path d="%s" fill="%s" %s/>' % (d, fill, extra) for d in silhouette_paths())


def hand_defs(prefix="h"):
    return (rad_grad(prefix + "skin", 600, 420, 720, [(0, "#ffe6d2"), (0.65, SKIN), (1, "#ffc6a0")]).replace(
                "<radialGradient ", '<radialGradient gradientUnits="userSpaceOnUse" ')
            + rad_grad(prefix + "sore", 0.5, 0.5, 0.5, [(0, "#ff7b7b"), (0.6, "#ff9d9d"), (1, "#ffb3a8", 0)]))


def along(n, t, side=0.0, fingers=None):
    """Point on finger n's axis at t (0 base .. 1 tip centre), offset by side*radius (y-down)."""
    (tx, ty), tr, (bx, by), br = (fingers or FINGERS)[n]
    x = bx + (tx - bx) * t
    y = by + (ty - by) * t
    r = br + (tr - br) * t
    L = math.hypot(tx - bx, ty - by)
    nx, ny = (ty - by) / L, -(tx - bx) / L   # right-hand normal in y-up
    return x + nx * r * side, Y(y + ny * r * side), r


def crease(n, t, width=0.55, bend=14, sw=5, color=SKIN_LINE, fingers=None):
    x1, y1, r = along(n, t, -width, fingers)
    x2, y2, _ = along(n, t, width, fingers)
    mx, my, _ = along(n, t - 0.03, 0, fingers)
    return path("M%s %s Q%s %s %s %s" % (f(x1), f(y1), f(mx), f(my + bend), f(x2), f(y2)), None, color, sw,
                opacity=0.75)


def hand_body(hurt=None, prefix="h", outline_w=11, fingers=None, tips=None, thumb=True, palm=None, nails=None,
              knuckles=True):
    """Outline + skin + small details.  hurt = finger number whose nail is missing.

    fingers/tips/thumb/palm/nails replace the big hand's shape (the main screen's close-up)."""
    F = fingers or FINGERS
    sil = silhouette_paths(F, tips, thumb, palm)
    out = []
    out += ['<path d="%s" fill="%s" stroke="%s" stroke-width="%d" stroke-linejoin="round"/>' % (
        d, OUTLINE, OUTLINE, outline_w * 2) for d in sil]
    out += ['<path d="%s" fill="url(#%sskin)"/>' % (d, prefix) for d in sil]
    # soft shading on each finger's left side
    for n in (1, 2, 3, 4, 5):
        if n not in F:
            continue
        x1, y1, _ = along(n, 0.35, -0.55, F)
        x2, y2, _ = along(n, 0.95, -0.55, F)
        out.append(path("M%s %s L%s %s" % (f(x1), f(y1), f(x2), f(y2)), None, "#ffffff", 16, opacity=0.35))
    # knuckle creases
    for n, ts in ((1, (0.55, 0.6)), (2, (0.55, 0.6)), (3, (0.5, 0.56)), (4, (0.5, 0.56)), (5, (0.45,))):
        for t in ts:
            if n in F and (knuckles or n == 1):
                out.append(crease(n, t, width=0.4, bend=8, sw=5, fingers=F))
    # gaps between the fingers carry on a little into the palm
    for a, b in ((1, 2), (2, 3), (3, 4)):
        if a not in F or b not in F or (not knuckles and a != 1):
            continue
        xa, ya, _ = along(a, 0.18, -1.0, F)
        xb, yb, _ = along(b, 0.18, 1.0, F)
        mx, my = (xa + xb) / 2, (ya + yb) / 2
        out.append(path("M%s %s Q%s %s %s %s" % (f(mx), f(my - 20), f(mx + 4), f(my + 25), f(mx + 18), f(my + 55)),
                        None, SKIN_LINE, 6, opacity=0.6))
    if hurt:
        out.append(sore_nail_bed(hurt, prefix, F, nails))
    return "".join(out)


def sore_nail_bed(n, prefix="h", fingers=None, nails=None):
    x, y = (nails or NAILS)[n]
    w, h = NAIL_SIZE[n]
    rot = finger_tilt(n, fingers)
    return g([
        ellipse(x, Y(y), w * 0.95, h * 0.85, "url(#%ssore)" % prefix, None),
        '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="#ff9aa2" stroke="#e0607a" stroke-width="5"/>' % (
            f(x - w / 2), f(Y(y) - h / 2), f(w), f(h), f(w * 0.45)),
        ellipse(x - w * 0.15, Y(y) - h * 0.2, w * 0.16, h * 0.12, WHITE, None, opacity=0.5),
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
        ellipse(cx - w * 0.2, cy - h * 0.05, w * 0.09, h * 0.22, WHITE, None, opacity=0.7),
    ], transform="rotate(%s %s %s)" % (f(rot), f(cx), f(cy)))


def all_nails(skip=None, fingers=None, nails=None):
    return "".join(nail_shape(x, Y(y), NAIL_SIZE[n][0], NAIL_SIZE[n][1], finger_tilt(n, fingers))
                   for n, (x, y) in (nails or NAILS).items() if n != skip)


# ---- the main screen's close-up (MS_leg.png): the hand's upper-right part, finger 1 in register
# with the treatment hand (its overlays sit there) and held up, the other three fingers curled
# (their knuckles up, the nails tucked out of sight) and the thumb out to the lower left, so that
# the play button rests in the free space above the curled fingers and the picture reads at once
# as a hand showing its sore finger.

MS_SHIFT = 266
MS_FINGERS = {
    1: FINGERS[1],
    2: ((572, 690), 66, (590, 420), 72),
    3: ((462, 646), 58, (492, 400), 64),
    4: ((374, 598), 48, (420, 380), 56),
    5: ((314, 486), 40, (480, 376), 58),
}
# finger 1's left side a little slimmer, clear of the resting play button
MS_TIPS = {1: (90, 118, 112, 4.2, 4.0), 2: (66, 66, 54, 2.4, 2.4), 3: (58, 58, 50, 2.4, 2.4),
           4: (48, 48, 44, 2.4, 2.4), 5: (40, 40, 44, 2.2, 2.2)}
MS_NAILS = {1: NAILS[1]}


def ms_palm_path():
    pts = [(372, -20), (362, 330), (400, 470), (520, 540), (700, 560), (860, 560), (912, 520),
           (920, 380), (914, 150), (906, -20)]
    return smooth_closed([(x, Y(y)) for x, y in pts], k=0.5)


MS_CURLED = (5, 4, 3, 2)   # back to front: the thumb, then the curled fingers
MS_FOLD = {5: 400}         # hand y below which a digit's own outline stops (else 95 below its tip)


def ms_hand_body(hurt=1):
    """The close-up's hand; each curled finger is drawn again in front of the one on its left,
    with its own outline round the fold only, so the three read as fingers lying side by side."""
    body = hand_body(hurt=None, fingers=MS_FINGERS, tips=MS_TIPS, thumb=False, palm=ms_palm_path(),
                     nails=MS_NAILS, knuckles=False)
    out = [body]
    for n in MS_CURLED:
        (tx, ty), _, _, _ = MS_FINGERS[n]
        d = points_path(finger_points(n, MS_FINGERS, MS_TIPS))
        out.append('<clipPath id="ck%d"><rect x="0" y="0" width="%d" height="%s"/></clipPath>' % (
            n, W, f(Y(MS_FOLD.get(n, ty - 95)))))
        out.append(g('<path d="%s" fill="none" stroke="%s" stroke-width="10" stroke-linejoin="round"/>' % (
            d, OUTLINE), clip_path="url(#ck%d)" % n))
        out.append('<path d="%s" fill="url(#hskin)"/>' % d)
    out.append(sore_nail_bed(hurt, "h", MS_FINGERS, MS_NAILS))
    return "".join(out)


def ms_knuckles():
    """The curled fingers' folds: each shows its knuckle as a rounded top with two small creases,
    and the line where the fingertip tucks under; the thumb gets its little nail."""
    out = []
    for n in (2, 3, 4):
        (tx, ty), tr, _, _ = MS_FINGERS[n]
        half = MS_TIPS[n][0]
        out.append(path("M%s %s q%s %s %s 0" % (f(tx - half * 0.45), f(Y(ty + 18)), f(half * 0.45), f(-12),
                                                f(half * 0.9)), None, SKIN_LINE, 5, opacity=0.8))
        out.append(path("M%s %s q%s %s %s 0" % (f(tx - half * 0.3), f(Y(ty + 2)), f(half * 0.3), f(-8),
                                                f(half * 0.6)), None, SKIN_LINE, 4, opacity=0.7))
        out.append(path("M%s %s q%s %s %s 0" % (f(tx - half * 0.8), f(Y(ty - 70)), f(half * 0.8), f(16),
                                                f(half * 1.6)), None, SKIN_LINE, 5, opacity=0.6))
    (tx, ty), _, _, _ = MS_FINGERS[5]
    bx, by = MS_FINGERS[5][2]
    L = math.hypot(tx - bx, ty - by)
    nx, ny = tx + (tx - bx) / L * 14, ty + (ty - by) / L * 14
    out.append(nail_shape(nx, Y(ny), 40, 46, finger_tilt(5, MS_FINGERS), sw=4))
    return "".join(out)


def ms_nails(skip=1):
    return ms_knuckles()
