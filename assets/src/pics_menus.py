"""Menus, backgrounds, buttons, germs and monsters, and small scene items."""

import math
from artlib import (OUTLINE, WHITE, PALETTE, SKIN, f, path, circle, ellipse, rect, line, g, gloss, blob, star,
                    heart, rad_grad, lin_grad, blur_filter, Lcg, poly, smooth_closed, face, text, capsule_path)
import hand
from pics_tools import bandage_h, clipper, place, split

P = PALETTE


# ---------------- germs and monsters ----------------

def germ(cx, cy, r, col, seed, mood="happy", spikes=9):
    parts = []
    for i in range(spikes):
        a = 2 * math.pi * (i + 0.5) / spikes
        x, y = cx + r * 1.08 * math.cos(a), cy + r * 1.08 * math.sin(a)
        parts.append(circle(x, y, r * 0.2, col, OUTLINE, max(2, r * 0.08)))
    parts.append(blob(cx, cy, r, spikes, seed, 0.1, col, OUTLINE, max(2.5, r * 0.1)))
    parts.append(gloss(cx - r * 0.45, cy - r * 0.5, r * 0.25, r * 0.12, -30, 0.6))
    parts.append(face(cx, cy - r * 0.05, r * 0.9, mood))
    return "".join(parts)


GERM_COLS = {1: P["green"], 2: P["purple"], 3: P["orange"]}


def germ_pic(n, size=50):
    return lambda: germ(size / 2, size / 2, size * 0.36, GERM_COLS[n], n * 7)


def splat(n):
    def fn():
        col = GERM_COLS[n]
        parts = [blob(25, 27, 16, 12, 90 + n, 0.35, col, OUTLINE, 3)]
        rnd = Lcg(n)
        for i in range(5):
            a = rnd.uniform(0, 2 * math.pi)
            parts.append(circle(25 + 21 * math.cos(a), 27 + 19 * math.sin(a), rnd.uniform(2.5, 4.5), col, OUTLINE, 2))
        parts.append(path("M17 24 l5 4 M22 24 l-5 4 M28 24 l5 4 M33 24 l-5 4", None, OUTLINE, 2.5))
        return "".join(parts)
    return fn


MON_EYES = ((32, 66), (58, 66))


def monster(squint=False):
    col = "#6fd66a"
    dark = "#3faa45"
    parts = [
        # antennae
        path("M34 34 Q26 16 18 10", None, OUTLINE, 5), circle(18, 10, 7, P["yellow"], OUTLINE, 4),
        path("M56 34 Q64 16 72 10", None, OUTLINE, 5), circle(72, 10, 7, P["yellow"], OUTLINE, 4),
        # feet
        ellipse(30, 150, 16, 9, dark, OUTLINE, 5), ellipse(60, 150, 16, 9, dark, OUTLINE, 5),
        # arms
        path("M12 92 Q2 104 8 118", None, OUTLINE, 12), path("M12 92 Q2 104 8 118", None, col, 6),
        path("M78 92 Q88 104 82 118", None, OUTLINE, 12), path("M78 92 Q88 104 82 118", None, col, 6),
        # body
        path(smooth_closed([(45, 30), (72, 40), (82, 80), (78, 124), (60, 146), (30, 146), (12, 124), (8, 80),
                            (18, 40)]), "url(#mb)", OUTLINE, 6),
        ellipse(45, 116, 20, 18, "#b9f5a8", None, opacity=0.8),
        circle(26, 100, 4, dark, None), circle(66, 92, 5, dark, None), circle(60, 124, 3.5, dark, None),
        gloss(28, 48, 10, 5, -30, 0.6),
    ]
    if squint:
        for x, y in MON_EYES:
            parts.append(path("M%s %s Q%s %s %s %s" % (f(x - 10), f(y + 2), f(x), f(y - 9), f(x + 10), f(y + 2)),
                              None, OUTLINE, 5))
    else:
        for x, y in MON_EYES:
            parts.append(ellipse(x, y, 11, 13, WHITE, OUTLINE, 4))
            parts.append(circle(x + 1, y + 2, 6, "#2d1b12", None))
            parts.append(circle(x + 3, y - 1, 2.4, WHITE, None))
    parts.append(path("M34 88 Q45 100 56 88", None, OUTLINE, 5))
    parts.append(path("M41 92 l2 5 l3 -4", None, WHITE, 2.5))
    return "".join(parts), rad_grad("mb", 0.4, 0.35, 0.7, [(0, "#a4ef8f"), (1, col)])


def monster_eyes():
    parts = []
    for x, y in MON_EYES:
        parts.append(circle(x, y, 16, "url(#eg)", None))
        parts.append(ellipse(x, y, 11, 13, "#fff9b0", "#ffcf3f", 3))
        parts.append(circle(x + 1, y + 2, 5, "#ff8a00", None))
    return "".join(parts), rad_grad("eg", 0.5, 0.5, 0.5, [(0, "#fff3a0", 0.9), (1, "#ffe066", 0)])


# ---------------- backgrounds ----------------

def wall(top, bottom, floor, deco_seed, w=768, h=1280, deco="cross"):
    parts = [rect(0, 0, w, h, 0, "url(#wall)", None)]
    rnd = Lcg(deco_seed)
    for i in range(22):
        x, y = rnd.uniform(20, w - 20), rnd.uniform(20, h * 0.74)
        s = rnd.uniform(10, 22)
        c = ("#ffffff", "#ffe3ef", "#e2f4ff", "#fff4c2")[i % 4]
        if deco == "cross":
            parts.append(path("M%s %s h%s M%s %s v%s" % (f(x - s), f(y), f(2 * s), f(x), f(y - s), f(2 * s)),
                              None, c, s * 0.7, opacity=0.8))
        elif deco == "star":
            parts.append(star(x, y, s, s * 0.45, c, None))
        else:
            parts.append(circle(x, y, s, c, None, opacity=0.7))
    parts.append(rect(0, h * 0.78, w, h * 0.22, 0, floor, None))
    parts.append(rect(0, h * 0.78 - 10, w, 20, 8, "#ffffff", None, opacity=0.8))
    return parts, lin_grad("wall", 0, 0, 0, 1, [(0, top), (1, bottom)])


def ms_bg():
    parts, defs = wall("#9fe3ff", "#e6f8ff", "#8fd6a8", 3, deco="cross")
    # soft clouds
    for x, y, s in ((140, 180, 1.0), (600, 120, 0.8), (520, 420, 0.6)):
        parts.append(g(path(smooth_closed([(-60, 20), (-50, -10), (-20, -30), (20, -28), (50, -10), (62, 20)]),
                            WHITE, None, opacity=0.8), transform="translate(%s %s) scale(%s)" % (f(x), f(y), f(s))))
    return "".join(parts), defs


def ls_bg():
    parts, defs = wall("#ffe1f0", "#fff6e0", "#ffcf8a", 5, deco="star")
    # a soft round rug on the floor: nothing down there that could be taken for a button
    parts.append(ellipse(384, 1214, 330, 44, "#ffdaa0", None, opacity=0.7))
    parts.append(ellipse(384, 1210, 280, 30, "#ffe6bd", None, opacity=0.7))
    return "".join(parts), defs


def table_bg():
    parts, defs = wall("#c9f2e8", "#eefcf8", "#ffe0b5", 11, deco="dot")
    parts.append(rect(0, 1000, 768, 280, 0, "url(#tb)", None))
    parts.append(rect(0, 992, 768, 16, 0, "#e7b97a", None))
    for y in range(1040, 1280, 60):
        parts.append(line(0, y, 768, y + 6, "#e7b97a", 3, opacity=0.5))
    return "".join(parts), defs + lin_grad("tb", 0, 0, 0, 1, [(0, "#ffd9a6"), (1, "#f6c384")])


def color_bg():
    parts, defs = wall("#fff2c9", "#fffaf0", "#ffd9e8", 13, deco="star")
    parts.append(rect(34, 150, 700, 980, 44, "#ffffff", OUTLINE, 8))
    parts.append(rect(50, 166, 668, 948, 34, None, "#ffd0e4", 6, stroke_dasharray="16 14"))
    return "".join(parts), defs


# ---------------- title, buttons ----------------

def title(w=600):
    cols = [P["pink"], P["orange"], P["yellow"], P["green"], P["teal"], P["blue"], P["purple"]]
    parts = []
    for j, (word, y, size) in enumerate((("Boo-Boo", 112, 118), ("Clinic", 222, 112))):
        spans = "".join('<tspan fill="%s">%s</tspan>' % (cols[(i + j * 3) % len(cols)], ch)
                        for i, ch in enumerate(word))
        base = ('x="%s" y="%s" font-family="Comfortaa" font-weight="bold" font-size="%s" text-anchor="middle" '
                'letter-spacing="2"' % (f(w / 2), f(y), f(size)))
        parts.append('<text %s fill="%s" stroke="%s" stroke-width="30" stroke-linejoin="round">%s</text>' % (
            base, OUTLINE, OUTLINE, word))
        parts.append('<text %s fill="#ffffff" stroke="#ffffff" stroke-width="14" stroke-linejoin="round">%s</text>'
                     % (base, word))
        parts.append('<text %s>%s</text>' % (base, spans))
        parts.append('<text %s fill="#ffffff" opacity="0.35" transform="translate(-3 -4)" '
                     'clip-path="url(#tc%d)">%s</text>' % (base, j, word))
    parts.append(heart(560, 180, 22, P["red"], OUTLINE, 5))
    parts.append(star(42, 182, 24, 11, P["yellow"], OUTLINE, 5))
    clips = ('<clipPath id="tc0"><rect x="0" y="0" width="%d" height="70"/></clipPath>'
             '<clipPath id="tc1"><rect x="0" y="120" width="%d" height="60"/></clipPath>' % (w, w))
    return "".join(parts), clips


def round_button(w, h, col, dark, inner):
    r = min(w, h) / 2 - 8
    return "".join([ellipse(w / 2, h / 2 + 5, w / 2 - 8, h / 2 - 8, dark, OUTLINE, 6),
                    ellipse(w / 2, h / 2, w / 2 - 8, h / 2 - 10, col, OUTLINE, 6),
                    gloss(w * 0.35, h * 0.25, w * 0.18, h * 0.07, -15, 0.6), inner])


def play_button():
    tri = path("M104 58 L104 142 L176 100 Z", WHITE, OUTLINE, 7)
    return round_button(260, 200, P["green"], "#2e9e44", tri)


def sound_button(on):
    spk = [path("M28 46 L42 46 L60 30 L60 80 L42 64 L28 64 Z", WHITE, OUTLINE, 5)]
    if on:
        spk += [path("M68 42 Q76 55 68 68", None, WHITE, 6), path("M76 34 Q90 55 76 76", None, WHITE, 6)]
    else:
        spk += [path("M68 40 L88 70 M88 40 L68 70", None, "#ff4d5e", 8)]
    return round_button(110, 110, P["blue"] if on else "#9aa9bb", "#2272c4" if on else "#6d7a8c", "".join(spk))


def home_button():
    house = "".join([path("M55 26 L86 54 L78 54 L78 82 L32 82 L32 54 L24 54 Z", WHITE, OUTLINE, 5),
                     rect(48, 60, 14, 22, 4, P["orange"], OUTLINE, 3)])
    return round_button(110, 110, P["orange"], "#d9790b", house)


def level_button():
    sq = "".join(rect(32 + (i % 2) * 26, 32 + (i // 2) * 26, 20, 20, 6, c, OUTLINE, 3)
                 for i, c in enumerate((P["red"], P["yellow"], P["green"], P["blue"])))
    return round_button(110, 110, P["purple"], "#7a45d6", sq)


def next_button():
    arr = path("M52 46 L98 46 L98 28 L132 60 L98 92 L98 74 L52 74 Z", WHITE, OUTLINE, 6)
    return round_button(170, 120, P["green"], "#2e9e44", arr)


def page_button():
    arr = path("M30 38 L56 38 L56 24 L80 50 L56 76 L56 62 L30 62 Z", WHITE, OUTLINE, 5)
    return round_button(100, 100, P["pink"], "#d94f8e", arr)


def panel_slot():
    return rect(6, 6, 118, 118, 30, "#fff8ea", "#d9c4a4", 6) + \
        rect(18, 18, 94, 94, 22, None, "#ecdcc2", 4, stroke_dasharray="10 9")


def indication():
    return circle(25, 25, 21, "url(#ig)", None) + \
        circle(25, 25, 19, None, "#ffe14d", 4, stroke_dasharray="6 5") + circle(25, 25, 4, WHITE, None), \
        rad_grad("ig", 0.5, 0.5, 0.5, [(0, "#ffffff", 0.7), (0.6, "#fff5a8", 0.5), (1, "#ffe14d", 0.1)])


def pointing_hand():
    """120 x 90, pointing left; the fingertip is the middle of the left edge."""
    return "".join([
        # index finger
        path("M4 45 Q4 36 14 36 L64 34 L66 56 L14 54 Q4 54 4 45 Z", SKIN, OUTLINE, 5),
        # fist
        path(smooth_closed([(58, 30), (92, 18), (114, 34), (116, 62), (98, 82), (62, 80), (54, 58)]), SKIN, OUTLINE, 5),
        path("M66 58 Q80 62 92 58 M66 70 Q80 74 94 70", None, "#c97d5d", 4),
        path("M70 30 Q78 22 92 24", None, "#c97d5d", 4),
        rect(6, 39, 12, 12, 5, "#ffc4cf", "#d77b8c", 2),
        rect(96, 28, 26, 50, 8, P["blue"], OUTLINE, 5),
    ])


def plate():
    """220 x 120: a clear glass dish. It comes in over the graze and the ring, so they show
    through it; only its rim and shine are solid."""
    return "".join([ellipse(110, 66, 102, 48, "#dff1ff", "#7fa6c8", 6, fill_opacity=0.35),
                    ellipse(110, 60, 100, 44, "#ffffff", OUTLINE, 6, fill_opacity=0.3),
                    ellipse(110, 62, 66, 26, None, "#a9c6e0", 4),
                    gloss(70, 40, 22, 6, -8, 0.9), gloss(156, 84, 12, 4, -8, 0.6)])


def upper_shower():
    """140 x 200 hand shower head, the sprinkler face at the bottom (stream leaves at (70, 180)),
    on a short hose that comes out of a tap fitting at the top."""
    return "".join([
        path("M58 30 L82 30 L80 96 L60 96 Z", P["teal"], OUTLINE, 6),
        rect(58, 50, 24, 10, 4, "#1f9e93", None),
        # the fitting the hose is screwed to, with its blue tap handle
        rect(44, 4, 52, 30, 10, "#cfd8e3", OUTLINE, 6),
        rect(52, 0, 36, 10, 4, "#8e9bb0", OUTLINE, 4),
        circle(104, 18, 11, P["blue"], OUTLINE, 5),
        rect(92, 14, 12, 8, 3, "#cfd8e3", OUTLINE, 3),
        gloss(58, 14, 8, 3, 0, 0.8),
        path("M24 150 Q24 96 70 96 Q116 96 116 150 Z", "#e9f6ff", OUTLINE, 6),
        ellipse(70, 162, 58, 22, "#bfe6ff", OUTLINE, 6),
    ] + [circle(70 + dx, 162 + dy, 3.5, "#3aa0ff", None)
         for dx, dy in ((-36, 0), (-18, -8), (0, -10), (18, -8), (36, 0), (-18, 8), (0, 9), (18, 8), (0, 0))] +
        [gloss(48, 116, 10, 5, -30, 0.7)])


def napkin():
    """200 x 160: a soft paper tissue, folded in four, puffy, with wavy edges and a quilted
    pattern pressed into it, one corner turned up: a tissue, not a sheet of paper."""
    def wavy(pts, bumps):
        # a closed outline through pts whose edges bulge out in small soft scallops
        d = "M%s %s" % (f(pts[0][0]), f(pts[0][1]))
        for (x1, y1), (x2, y2) in zip(pts, pts[1:] + pts[:1]):
            n = bumps
            for k in range(n):
                ax, ay = x1 + (x2 - x1) * k / n, y1 + (y2 - y1) * k / n
                bx, by = x1 + (x2 - x1) * (k + 1) / n, y1 + (y2 - y1) * (k + 1) / n
                L = math.hypot(bx - ax, by - ay)
                nx, ny = (by - ay) / L * 5, -(bx - ax) / L * 5
                d += " Q%s %s %s %s" % (f((ax + bx) / 2 + nx), f((ay + by) / 2 + ny), f(bx), f(by))
        return d + " Z"

    outline = [(18, 30), (176, 20), (186, 132), (26, 144)]
    quilt = []
    for i in range(1, 7):
        quilt.append(line(18 + i * 26, 28, 18 + i * 26 - 40, 146, "#d5e6f7", 3))
        quilt.append(line(18 + i * 26 - 40, 28, 18 + i * 26, 146, "#d5e6f7", 3))
    clip = '<clipPath id="nk">%s</clipPath>' % path(wavy(outline, 7), "#000", None)
    return "".join([
        clip,
        path(wavy([(x + 5, y + 7) for x, y in outline], 7), "#9fb7d0", None, opacity=0.35),
        path(wavy(outline, 7), "url(#nkf)", OUTLINE, 5),
        g(quilt, clip_path="url(#nk)"),
        # the folds, soft valleys across the middle
        path("M100 26 Q96 84 104 140", None, "#c4d8ee", 6),
        path("M22 88 Q100 80 182 76", None, "#c4d8ee", 6),
        # one corner turned up, showing its softer underside
        path("M150 22 Q168 44 180 70 L182 26 Z", "#ffffff", OUTLINE, 4),
        path("M160 30 Q170 44 176 58", None, "#e2ecf7", 3),
        # a little flower pressed into it
        "".join(circle(56 + 9 * math.cos(a * math.pi / 3), 116 + 9 * math.sin(a * math.pi / 3), 5.5,
                       "#ffd1e6", "#f29ac3", 2) for a in range(6)),
        circle(56, 116, 5, "#fff0a8", "#f2c230", 2),
        gloss(60, 48, 24, 7, -6, 0.8),
    ]), lin_grad("nkf", 0, 0, 0, 1, [(0, "#ffffff"), (1, "#eaf3fc")])


def cutter_big():
    from pics_tools import clipper_flat
    # it rests at the screen's left side: drawn in the canvas's right part, whole on the screen
    return g(clipper_flat(True), transform="translate(30 72) scale(0.76)")


def side_bandage(n, col_override=None):
    """A plaster that lies near a screen edge: a little inside its canvas, so it is whole."""
    def fn():
        return g(bandage_h(n, 180, 80), transform="translate(90 40) scale(0.86) translate(-90 -40)")
    return fn


def stickers():
    return g(bandage_h(4, 120, 70), transform="")


def splash():
    parts = [rect(0, 0, 768, 1024, 0, "url(#sp)", None)]
    rnd = Lcg(21)
    for i in range(26):
        x, y = rnd.uniform(20, 748), rnd.uniform(20, 1004)
        parts.append(star(x, y, rnd.uniform(8, 18), None, ("#ffffff", "#fff3a8", "#ffd1ea")[i % 3], None))
    # big friendly hand with a plaster
    hs, hx, hy = 0.68, 70, 330
    parts.append(g(hand.hand_body(None, prefix="s") + hand.all_nails(),
                   transform="translate(%s %s) scale(%s)" % (f(hx), f(hy), f(hs))))
    parts.append(g(bandage_h(1), transform="translate(%s %s) scale(0.68) translate(-100 -50)" % (
        f(hx + 806 * hs), f(hy + hand.Y(700) * hs))))
    parts.append(g(face(0, 0, 90, "happy"), transform="translate(%s %s)" % (f(hx + 560 * hs),
                                                                         f(hy + hand.Y(300) * hs))))
    tb, td = title()
    parts.append(g(tb, transform="translate(24 40) scale(1.2)"))
    parts.append(heart(80, 400, 30, P["red"], OUTLINE, 6))
    return "".join(parts), lin_grad("sp", 0, 0, 0, 1, [(0, "#7fd4ff"), (1, "#ffe2f0")]) + hand.hand_defs("s") + td


# The level card's hand, in card pixels: fingers 4..1 from left to right (as on the treatment's
# hand, finger 1 the tallest), each as base x, tip (x, y) and half-width, and a thumb turned out
# to the lower left, over a sleeve cuff, so that it reads at a glance as a hand.
CARD_FINGERS = {1: (214, (226, 88), 21), 2: (180, (184, 78), 21), 3: (146, (142, 94), 20),
                4: (112, (100, 124), 19)}
CARD_THUMB = ((106, 292), (52, 236), 21)
CARD_PALM = (92, 206, 150, 142)   # x, y, w, h


def card_hand_shapes():
    shapes = [rect(*CARD_PALM, 54, SKIN, None)]
    for base, (tx, ty), r in CARD_FINGERS.values():
        shapes.append(path(capsule_path(base, 250, r + 1, tx, ty, r), SKIN, None))
    (bx, by), (tx, ty), r = CARD_THUMB
    shapes.append(path(capsule_path(bx, by, r + 3, tx, ty, r), SKIN, None))
    return shapes


def card_hand(hurt, sleeve=("#ff9fc8", "#ff7eb6")):
    shapes = card_hand_shapes()
    outline = g(shapes, stroke=OUTLINE, stroke_width=10, stroke_linejoin="round")
    parts = [outline, g(shapes)]
    for n, (base, (tx, ty), r) in CARD_FINGERS.items():
        ang = math.degrees(math.atan2(tx - base, 250 - ty))
        nx, ny = tx + (base - tx) * 0.12, ty + (250 - ty) * 0.12
        if n == hurt:
            parts.append(ellipse(nx, ny + 2, r * 0.95, r * 1.1, "#ff6f7d", "#e0435a", 3))
        else:
            parts.append(hand.nail_shape(nx, ny + 2, r * 1.1, r * 1.3, ang, sw=3))
        # a knuckle crease
        kx, ky = tx + (base - tx) * 0.55, ty + (250 - ty) * 0.55
        parts.append(path("M%s %s q%s 4 %s 0" % (f(kx - r * 0.5), f(ky), f(r * 0.5), f(r)), None,
                          hand.SKIN_LINE, 3))
    (bx, by), (tx, ty), r = CARD_THUMB
    parts.append(ellipse(tx + 4, ty + 2, r * 0.6, r * 0.8, "#ffc4cf", "#d77b8c", 3,
                         transform="rotate(-45 %s %s)" % (f(tx + 4), f(ty + 2))))
    # the knitted sleeve the hand comes out of, in the card's own colour and running off its
    # bottom edge, so it reads as a sleeve and not as an empty label
    light, dark = sleeve
    parts.append(path("M74 394 L80 346 Q82 332 96 332 L238 332 Q252 332 254 346 L260 394 Z", light, OUTLINE, 5))
    parts.append(path("M82 346 Q167 356 252 346", None, dark, 5))
    parts.append(path("".join("M%s 352 L%s 394 " % (f(x), f(x + (x - 167) * 0.06)) for x in range(98, 240, 14)),
                      None, dark, 3, opacity=0.7))
    return "".join(parts)


def ls_leg(n):
    def fn():
        cols = {1: ("#ffd6e8", P["pink"], "#ffb3d4"), 2: ("#d6f2ff", P["blue"], "#a9dcff"),
                3: ("#dff7d6", P["green"], "#b5eaa6"), 4: ("#fff1b8", P["orange"], "#ffd98a")}[n]
        clip = '<clipPath id="card"><rect x="9" y="9" width="272" height="382" rx="37"/></clipPath>'
        parts = [clip, rect(6, 6, 278, 388, 40, cols[0], OUTLINE, 7),
                 rect(18, 18, 254, 364, 30, None, WHITE, 5, stroke_dasharray="12 12", opacity=0.8),
                 g(card_hand(n, (cols[2], cols[1])), clip_path="url(#card)"),
                 rect(6, 6, 278, 388, 40, None, OUTLINE, 7)]
        # a red "ouch" glow and marks round the hurt finger's tip
        base, (tx, ty), r = CARD_FINGERS[n]
        parts.append(circle(tx, ty + 8, 34, "url(#ouch)", None))
        for a in (-2.6, -1.57, -0.55):
            parts.append(path("M%s %s l%s %s" % (f(tx + 30 * math.cos(a)), f(ty + 8 + 30 * math.sin(a)),
                                                 f(12 * math.cos(a)), f(12 * math.sin(a))), None, "#ff4d5e", 5))
        # the level's number, in the top-left corner clear of the drawing
        parts.append(circle(54, 54, 28, cols[1], OUTLINE, 5))
        parts.append(text(54, 69, str(n), 40, WHITE, OUTLINE, 8))
        defs = rad_grad("ouch", 0.5, 0.5, 0.5, [(0, "#ff4d5e", 0.55), (1, "#ff4d5e", 0)])
        return "".join(parts), defs
    return fn


def register(pic):
    pic("Splash.png", 768, 1024)(splash)
    pic("MS_BG.png", 768, 1280)(ms_bg)
    for n in (1, 2, 3):
        pic("MS_G_%d.png" % n, 50, 50)(germ_pic(n))
        pic("Germ_%d.png" % n, 50, 50)(germ_pic(n))
        pic("Germ_%d%d.png" % (n, n), 50, 50)(splat(n))
    pic("full-demo2.png", 90, 160)(lambda: monster(False))
    pic("full-demo.png", 90, 160)(lambda: monster(True))
    pic("gurms_EB.png", 90, 160)(monster_eyes)
    pic("MS_nail-cutter.png", 200, 110)(cutter_big)
    pic("MS_blue-bandage.png", 180, 80)(side_bandage(2))
    pic("MS_pink-bandage.png", 180, 80)(side_bandage(1))
    pic("MS_stikers.png", 120, 70)(stickers)
    pic("MS_title.png", 600, 240)(title)
    pic("MS_play-button.png", 260, 200)(play_button)
    pic("MS_sound-on.png", 110, 110)(lambda: sound_button(True))
    pic("MS_sound-off.png", 110, 110)(lambda: sound_button(False))
    pic("LS_background.png", 768, 1280)(ls_bg)
    pic("Setting_home-button.png", 110, 110)(home_button)
    for n in (1, 2, 3, 4):
        pic("LS_leg%d.png" % n, 290, 400)(ls_leg(n))
    pic("background.png", 768, 1280)(table_bg)
    pic("Setting_level-button.png", 110, 110)(level_button)
    pic("next_btn.png", 170, 120)(next_button)
    pic("Panel_Thumb_0.png", 100, 100)(page_button)
    pic("panel-button.png", 130, 130)(panel_slot)
    pic("CloseNormal.png", 50, 50)(lambda: rect(0, 0, 50, 50, 0, "#ff7eb6", None))
    pic("UseTool_1_indication.png", 50, 50)(indication)
    pic("hand-3.png", 120, 90)(pointing_hand)
    pic("plate.png", 220, 120)(plate)
    pic("upper_shower.png", 140, 200)(upper_shower)
    pic("napkin.png", 200, 160)(napkin)
    pic("Color_popup.png", 768, 1280)(color_bg)
