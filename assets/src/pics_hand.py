"""The hand, its nails, and everything that sits on the finger."""

import math
from artlib import (OUTLINE, WHITE, PALETTE, f, path, circle, ellipse, rect, g, gloss, blob, star, heart,
                    rad_grad, lin_grad, blur_filter, Lcg, face, smooth_closed, poly)
import hand
from hand import W, H, Y, NAILS, NAIL_SIZE, FINGERS, finger_tilt


def rot(deg, cx, cy):
    return "rotate(%s %s %s)" % (f(deg), f(cx), f(cy))


# Where the sore is drawn on each finger: the spot that the cotton, the cream and the round patch
# are brought to (the stages' targets, taken into hand pixels through the finger's zoom), which on
# finger 1 lies beside the nail rather than on it. Injury entry 0 (the bruise) sits at BRUISE_AT.
WOUND_AT = {1: (842, 938), 2: (546, 885), 3: (319, 792), 4: (175, 617)}
BRUISE_AT = {1: (791, 943), 2: (523, 885), 3: (311, 804), 4: (174, 618)}


def wound_glow(n):
    x, y = WOUND_AT[n]
    w, h = NAIL_SIZE[n]
    return ellipse(x, Y(y), w * 0.68, h * 0.56, "url(#wd)", None)


def leg(n):
    def fn():
        return hand.hand_body(hurt=n) + wound_glow(n), hand.hand_defs() + rad_grad(
            "wd", 0.5, 0.5, 0.5, [(0, "#ff4f64", 0.75), (0.6, "#ff5a6e", 0.6), (1, "#ff5a6e", 0)])
    return fn


def shadow():
    body = g(hand.silhouette("#5a3a50"), transform="translate(14 30)", filter="url(#sb)", opacity=0.35)
    return body, blur_filter("sb", 14)


def dust():
    """Brown dirt on the skin only (clipped to the hand)."""
    rnd = Lcg(7)
    spots = []
    for i in range(70):
        x = rnd.uniform(60, 930)
        y = rnd.uniform(40, 1040)
        r = rnd.uniform(10, 34)
        spots.append(blob(x, y, r, 7, 100 + i, 0.3, "#7e532e", "#5c3a1e", 3))
    for i in range(90):
        x = rnd.uniform(60, 930)
        y = rnd.uniform(40, 1040)
        spots.append(circle(x, y, rnd.uniform(3, 8), "#5c3a1e", None))
    # solid and dark: the washing fades the whole picture, and what is left of it near the end
    # must still show that the washing is not done
    body = ('<clipPath id="hc">%s</clipPath>' % hand.silhouette()) + g(
        g(spots, opacity=0.9), clip_path="url(#hc)")
    return body, ""


def nail(n):
    def fn():
        w, h = NAIL_SIZE[n]
        return hand.nail_shape(55, 65, w, h, finger_tilt(n))
    return fn


def ms_leg():
    # the upper-right part of the hand (finger 1 in register with the treatment hand); the side
    # of the hand closes it on the left with its own outline
    body = g(hand.ms_hand_body(hurt=1), transform="translate(-%d 0)" % hand.MS_SHIFT)
    return body, hand.hand_defs()


def ms_nail():
    return g(hand.ms_nails(skip=1), transform="translate(-%d 0)" % hand.MS_SHIFT), ""


# ---- injuries: each drawn upright at the canvas centre, then turned with the finger ----

def bruise(n):
    def fn():
        w, h = NAIL_SIZE[n]
        cx, cy = 65, 75
        # the glow leans towards the wound, as far as the canvas lets it fade out inside
        dx = max(-22, min(22, WOUND_AT[n][0] - BRUISE_AT[n][0]))
        dy = max(-22, min(22, BRUISE_AT[n][1] - WOUND_AT[n][1]))
        rx = min(w * 0.78, 63 - abs(dx))
        glow = ellipse(cx + dx, cy + dy, rx, min(h * 0.74, 73 - abs(dy)), "url(#br)", None)
        body = g([
            # little "ouch" marks
            path("M%s %s l-14 -10 M%s %s l-16 2 M%s %s l14 -10 M%s %s l16 2" % (
                f(cx - w * 0.62), f(cy - h * 0.52), f(cx - w * 0.7), f(cy - h * 0.25),
                f(cx + w * 0.62), f(cy - h * 0.52), f(cx + w * 0.7), f(cy - h * 0.25)), None, "#ff5a6e", 5),
        ], transform=rot(finger_tilt(n), cx, cy))
        body = glow + body
        # a sore, red nail bed where the nail is missing, fading out over the skin round it: solid
        # enough that the cotton, the cream and both patches are seen to land on it
        defs = rad_grad("br", 0.5, 0.5, 0.5, [(0, "#ff4f64", 0.8), (0.6, "#ff5a6e", 0.78), (0.86, "#ff5a6e", 0.6),
                                               (1, "#ff5a6e", 0)])
        return body, defs
    return fn


def smear(n):
    def fn():
        cx, cy = 65, 75
        rnd = Lcg(30 + n)
        parts = []
        for i in range(6):
            parts.append(blob(cx + rnd.uniform(-30, 30), cy + rnd.uniform(-40, 40), rnd.uniform(14, 24), 7,
                              200 + n * 10 + i, 0.3, "#a47148", None))
        for i in range(3):
            parts.append(blob(cx + rnd.uniform(-22, 22), cy + rnd.uniform(-30, 30), rnd.uniform(9, 14), 6,
                              300 + n * 10 + i, 0.25, "#e2434f", None))
        for i in range(14):
            parts.append(circle(cx + rnd.uniform(-45, 45), cy + rnd.uniform(-55, 55), rnd.uniform(2.5, 5),
                                "#6e4a2c", None))
        return g(g(parts, opacity=0.85), transform=rot(finger_tilt(n), cx, cy)), ""
    return fn


def grit(n):
    def fn():
        rnd = Lcg(50 + n)
        parts = []
        # a dark clump of dirt with grains round it, clearly there to be brushed off
        parts.append(blob(35, 37, 24, 9, 390 + n, 0.22, "#8a6a4a", OUTLINE, 3))
        parts.append(blob(50, 25, 14, 7, 380 + n, 0.22, "#8a6a4a", OUTLINE, 3))
        for i in range(9):
            x, y = rnd.uniform(12, 58), rnd.uniform(12, 58)
            parts.append(blob(x, y, rnd.uniform(5, 9), 6, 400 + n * 10 + i, 0.3,
                              ("#6f5a48", "#b08a60", "#5e5248")[i % 3], OUTLINE, 2.5))
        return "".join(parts), ""
    return fn


def cut_nail(n):
    def fn():
        w, h = NAIL_SIZE[n]
        cx, cy = 65, 75
        # the tidy edge of skin round the nail (cuticle), soft and thin
        d = "M%s %s Q%s %s %s %s" % (f(cx - w * 0.46), f(cy + h * 0.3), f(cx), f(cy + h * 0.62),
                                     f(cx + w * 0.46), f(cy + h * 0.3))
        body = g([path(d, None, "#f3a7a0", 5, opacity=0.8),
                  path(d, None, "#fff1ea", 2, opacity=0.9)],
                 transform=rot(finger_tilt(n), cx, cy))
        return body, ""
    return fn


# ---- the overgrown nail corner that the clippers take off ----

# Where each finger's clippers close (their ring, in hand pixels, y up) and the centre of the
# nail-tip picture on the hand; treatment/FingerData.cpp places the picture at NAIL_TIP_AT.
CLIP_AT = {1: (700, 1016), 2: (462, 930), 3: (249, 830), 4: (111, 647)}
NAIL_TIP_AT = {1: (736, 992), 2: (480, 918), 3: (266, 822), 4: (120, 638)}
NAIL_TIP_SIZE = (160, 120)


def _quad(p0, c, p1, steps=10):
    """Points of a quadratic curve after p0, up to p1."""
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * c[0] + t * t * p1[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * c[1] + t * t * p1[1])
            for t in (i / steps for i in range(1, steps + 1))]


def _to_nail_tip_picture(n):
    """Maps finger n's frame (across to the right, along to the tip, from the nail's centre) to
    the pixels of its nail-tip picture, the window round NAIL_TIP_AT."""
    (tx, ty), _, (bx, by), _ = FINGERS[n]
    length = math.hypot(tx - bx, ty - by)
    ux, uy = (tx - bx) / length, (ty - by) / length     # along the finger, y up
    nx, ny = uy, -ux                                    # across it, to the right
    x0, y0 = NAILS[n]
    ox, oy = NAIL_TIP_AT[n]
    half_w, half_h = NAIL_TIP_SIZE[0] / 2, NAIL_TIP_SIZE[1] / 2

    def px(p):
        lat, lng = p
        return x0 + nx * lat + ux * lng - ox + half_w, half_h - (y0 + ny * lat + uy * lng - oy)

    ex, ey = CLIP_AT[n][0] - x0, CLIP_AT[n][1] - y0
    return px, (ex * nx + ey * ny, ex * ux + ey * uy)  # and the clip place in the finger frame


def nail_tip_parts(n):
    """Outline, attachment line, shine and crack of finger n's grown corner, in its frame."""
    w, h = NAIL_SIZE[n]
    _, end = _to_nail_tip_picture(n)
    r = w * 0.45                                        # the bed's corner, as the nail's
    corner = (-w / 2 + r, h / 2 - r)

    def rim(deg, radius):
        a = math.radians(deg)
        return corner[0] + radius * math.cos(a), corner[1] + radius * math.sin(a)

    # the spur: from the corner's middle out through the clip place, a little beyond
    mid = rim(135, r)
    reach = math.hypot(end[0] - mid[0], end[1] - mid[1])
    dx, dy = (end[0] - mid[0]) / reach, (end[1] - mid[1]) / reach

    def spur(s, side):                                  # side > 0: towards the fingertip
        return mid[0] + dx * s + dy * side, mid[1] + dy * s - dx * side

    tip = reach + 28
    inner = [rim(deg, r - 5) for deg in range(50, 215, 10)]
    lower = _quad(rim(210, r + 8), spur(reach * 0.5, -24), spur(tip - 2, -22))
    teeth = [spur(tip + 9, -15), spur(tip - 7, -8), spur(tip + 11, 0), spur(tip - 6, 7),
             spur(tip + 9, 14), spur(tip - 8, 20)]
    upper = _quad(spur(tip - 4, 25), spur(reach * 0.45, 30), rim(50, r + 2))
    return (inner + lower + teeth + upper,
            [rim(deg, r - 1) for deg in range(70, 205, 10)],
            [spur(s, 9) for s in (reach * 0.1, reach * 0.45, reach * 0.8)],
            [spur(tip - 16, -6), spur(tip - 9, -2), spur(tip - 3, -5)])


def nail_tip(n):
    """The nail's outer corner grown long and ragged: a rim of nail round the sore bed's corner
    that runs out past the fingertip into a jagged end round the place where the clippers
    close."""
    def fn():
        px, _ = _to_nail_tip_picture(n)
        outline, attach, shine, crack = ([px(p) for p in part] for part in nail_tip_parts(n))
        body = "".join([
            poly(outline, "url(#nt)", "#c25a74", 6),
            # where the grown nail leaves the bed, the pink of the nail shows through
            poly(attach, None, "#ffc4cf", 5, closed=False),
            poly(shine, None, WHITE, 4, closed=False, opacity=0.85),
            poly(crack, None, "#e6a3b0", 2.5, closed=False),
        ])
        return body, lin_grad("nt", 0, 0, 1, 1, [(0, "#fffafa"), (1, "#ffe6ec")])
    return fn


def water_film():
    body = [
        path(smooth_closed([(25, 80), (50, 30), (110, 22), (158, 52), (165, 110), (120, 140), (60, 138), (28, 115)]),
             "url(#wf)", "#4aa8e8", 4, opacity=0.9),
        gloss(70, 55, 30, 10, -20, 0.8), gloss(125, 110, 14, 6, -20, 0.6),
        circle(140, 45, 6, WHITE, None, opacity=0.8),
    ]
    defs = lin_grad("wf", 0, 0, 0, 1, [(0, "#bfe9ff", 0.75), (1, "#6cc3ff", 0.55)])
    return "".join(body), defs


def ring():
    # band across the finger (seen from above, slightly curved)
    d = "M8 22 Q105 52 202 22 L202 44 Q105 74 8 44 Z"
    return "".join([
        path(d, "url(#rg)", "#a8741a", 5),
        path("M20 31 Q105 58 190 31", None, "#fff6c8", 4, opacity=0.8),
        # a little heart-shaped gem
        heart(105, 40, 13, "#ff5fa2", "#a8741a", 4),
        gloss(100, 34, 4, 3, 0, 0.9),
    ]), lin_grad("rg", 0, 0, 0, 1, [(0, "#ffe680"), (0.5, "#ffc93c"), (1, "#e0a020")])


def graze(fill_main="#ff7a7a", coat=False):
    def fn():
        rnd = Lcg(77)
        # the coat is drawn colourless: the game tints it yellow as the spraying gets on
        parts = [blob(70, 55, 48, 10, 5, 0.15, ("url(#cg)" if coat else "url(#gz)"),
                      ("#b4b4b4" if coat else "#e05563"), 4)]
        if coat:
            parts += [gloss(52, 38, 20, 8, -20, 0.8), gloss(92, 72, 10, 4, -20, 0.7),
                      circle(100, 35, 4, WHITE, None), circle(40, 70, 3, WHITE, None)]
        else:
            for i in range(5):
                y = 35 + i * 9
                parts.append(path("M%s %s l%s %s" % (f(38 + rnd.uniform(0, 10)), f(y), f(rnd.uniform(40, 56)),
                                                     f(rnd.uniform(-4, 4))), None, "#e2434f", 3.5, opacity=0.8))
        defs = (rad_grad("gz", 0.5, 0.5, 0.55, [(0, "#ff8d8d"), (1, "#ffb3b3")]) +
                rad_grad("cg", 0.5, 0.45, 0.6, [(0, "#ffffff", 0.95), (1, "#ececec", 0.88)]))
        return "".join(parts), defs
    return fn


def kato_mark():
    return "".join([circle(30, 30, 16, "url(#km)", None), circle(30, 30, 6, "#e2434f", None)]), \
        rad_grad("km", 0.5, 0.5, 0.5, [(0, "#ff6f7d", 0.9), (1, "#ff9aa2", 0)])


def kato_piece():
    # a little wooden splinter sticking out of the skin
    return "".join([
        circle(24, 46, 10, "#ff8a8a", None, opacity=0.6),
        path("M16 48 L40 6 Q46 2 50 8 L30 52 Z", "#c98b4f", OUTLINE, 4),
        path("M40 12 L34 26", None, "#f0c28b", 3),
    ]), ""


def bump(w, h, colors=("#b8a4ff", "#7f6cf0"), kx=0.44, ky=0.38, dx=0, dy=0):
    def fn():
        cx, cy = w / 2 + dx, h / 2 + 4 + dy
        return "".join([
            ellipse(cx, cy, w * kx, h * ky, "url(#bp)", "#6a55d8", 4),
            gloss(cx - w * kx * 0.27, cy - h * ky * 0.37, w * kx * 0.3, h * ky * 0.18, -20, 0.7),
            path("M%s %s l8 -6 M%s %s l-8 -6" % (f(cx + w * kx * 0.68), f(cy - h * ky), f(cx - w * kx * 0.68),
                                                f(cy - h * ky)), None, "#8f7bff", 4),
        ]), rad_grad("bp", 0.45, 0.4, 0.6, [(0, colors[0]), (1, colors[1])])
    return fn


def ms_injury():
    rnd = Lcg(8)
    parts = [blob(60, 50, 42, 9, 11, 0.18, "#ff9a9a", "#e05563", 4)]
    for i in range(4):
        y = 34 + i * 10
        parts.append(path("M%s %s l%s %s" % (f(32 + rnd.uniform(0, 8)), f(y), f(rnd.uniform(40, 50)), f(-3)),
                          None, "#e2434f", 3.5, opacity=0.8))
    return "".join(parts)


def dot():
    return circle(10, 10, 7, "#ff5a6e", "#d9364e", 2.5) + circle(8, 8, 2, WHITE, None, opacity=0.7)


def blood():
    return path("M15 4 C24 18 27 24 27 29 A12 12 0 0 1 3 29 C3 24 6 18 15 4 Z", "#f0455a", "#c22a44", 3) + \
        gloss(11, 26, 3, 5, -20, 0.7)


def drop():
    return path("M18 3 C30 19 33 26 33 31 A15 12 0 0 1 3 31 C3 26 6 19 18 3 Z", "url(#dg)", "#3b95e0", 3) + \
        gloss(12, 28, 4, 6, -20, 0.9), lin_grad("dg", 0, 0, 0, 1, [(0, "#d7f1ff", 0.9), (1, "#7cc8ff", 0.85)])


def cream():
    return "".join([
        path("M10 58 C4 44 18 36 24 36 C22 24 36 14 46 20 C52 8 72 12 72 28 C84 28 88 44 80 58 Z",
             WHITE, "#9fb4c8", 4),
        path("M40 30 Q48 22 58 28", None, "#dbe6f0", 4), gloss(30, 46, 8, 4, -20, 0.9),
    ])


def patch_plain():
    return circle(55, 55, 46, "url(#pp)", "#c98f5a", 4) + circle(55, 55, 22, "#f7e0c0", "#e0b98a", 3) + \
        "".join(circle(55 + 34 * math.cos(a * math.pi / 4), 55 + 34 * math.sin(a * math.pi / 4), 2.5, "#d8a878",
                       None) for a in range(8)), \
        rad_grad("pp", 0.5, 0.45, 0.6, [(0, "#ffe9cc"), (1, "#f5cfa0")])


def patch_colour():
    parts = [circle(55, 55, 46, "url(#pc)", "#d9488f", 4)]
    parts.append(star(55, 56, 24, 11, PALETTE["yellow"], OUTLINE, 3.5))
    for i, c in enumerate(("#3aa0ff", "#4cd35f", "#ff9f1c", "#a66cff", "#2ec4b6", "#ff5a5f")):
        a = i * math.pi / 3 + 0.3
        parts.append(circle(55 + 34 * math.cos(a), 55 + 34 * math.sin(a), 6, c, None))
    parts.append(gloss(38, 30, 12, 5, -30, 0.7))
    return "".join(parts), rad_grad("pc", 0.5, 0.45, 0.6, [(0, "#ffd1ea"), (1, "#ff8fc6")])


def register(pic):
    for n in (1, 2, 3, 4):
        pic("leg%d.png" % n, W, H)(leg(n))
    pic("shadow.png", W, H)(shadow)
    pic("dust.png", W, H)(dust)
    for n in (1, 2, 3, 4, 5):
        pic("finger_%d_nail.png" % n, 110, 130)(nail(n))
    pic("MS_leg.png", 690, 788)(ms_leg)
    pic("MS_nail.png", 690, 788)(ms_nail)
    names = {1: ("finger_1_injury2", "finger_1_injury", "finger_1_injury3", "finger_1_cut-nail")}
    for n in (2, 3, 4):
        names[n] = ("finger_%d_injury1" % n, "finger_%d_injury" % n, "finger_%d_injury2" % n,
                    "finger_%d_cut-nail" % n)
    for n, (e0, e1, e2, e3) in names.items():
        pic(e0 + ".png", 130, 150)(bruise(n))
        pic(e1 + ".png", 130, 150)(smear(n))
        pic(e2 + ".png", 70, 70)(grit(n))
        pic(e3 + ".png", 130, 150)(cut_nail(n))
        pic("finger_%d_nail-tip.png" % n, *NAIL_TIP_SIZE)(nail_tip(n))
    pic("water.png", 180, 160)(water_film)
    pic("finerger-ring.png", 210, 80)(ring)
    pic("sprey_injury.png", 140, 110)(graze())
    pic("drug_spray3.png", 140, 110)(graze(coat=True))
    pic("kato_2.png", 60, 60)(kato_mark)
    pic("kato_1.png", 60, 60)(kato_piece)
    # a little smaller than the canvas and nudged left, so that it stays inside finger 1's tip
    pic("ice_injury.png", 100, 90)(bump(100, 90, kx=0.37, ky=0.33, dx=-3, dy=1))
    pic("MS_ice-injury.png", 100, 90)(bump(100, 90, kx=0.37, ky=0.33, dx=-3, dy=1))
    pic("MS_injury.png", 120, 100)(ms_injury)
    pic("MS_dot.png", 20, 20)(dot)
    pic("imgBlood.png", 30, 40)(blood)
    pic("drop.png", 36, 44)(drop)
    pic("cream.png", 90, 70)(cream)
    pic("sprey_pato.png", 110, 110)(patch_plain)
    pic("use_pato.png", 110, 110)(patch_colour)
