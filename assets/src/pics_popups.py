"""The bandage chooser, the painting popup and the balloon game."""

import math
from artlib import (OUTLINE, WHITE, PALETTE, f, path, circle, ellipse, rect, line, g, gloss, blob, star, heart,
                    rad_grad, lin_grad, Lcg, smooth_closed, face, text)
from pics_tools import pencil_body, bandage_h

P = PALETTE
PENCILS = ["#2F29A0", "#D71A65", "#ADB127", "#9268D5", "#D3A2CB", "#44D995", "#28A3EA", "#EA0000"]


# The chooser's layer is squeezed to 0.8 of its height on top of the squeeze a 3:5 window already
# undoes, so its pictures are drawn at their look on screen and stretched back by 1 / 0.8.
CHOOSER_SQUEEZE = 0.8
CARD_W, CARD_H = 768, 1024


def drawn_for_chooser(body):
    """A body drawn in the frame seen on screen (its picture's height times the squeeze)."""
    return g(body, transform="scale(1 %s)" % f(1 / CHOOSER_SQUEEZE))


def bandage_card():
    """768 x 1024; the ten slots have their centres at x 180..580, y (from the bottom) 570 and 365."""
    s = CHOOSER_SQUEEZE
    top, height = 220 * s, 640 * s
    parts = [rect(100, top, 568, height, 60, "#fff4f8", OUTLINE, 10),
             rect(120, top + 20, 528, height - 40, 46, None, "#ffc2dc", 6, stroke_dasharray="18 14")]
    # header ribbon with a plaster picture
    parts.append(g([rect(-150, -40, 300, 80, 40, P["pink"], OUTLINE, 8),
                    g(bandage_h(0, 200, 100), transform="translate(-70 -35) scale(0.7)"),
                    heart(100, 0, 18, P["red"], OUTLINE, 4), heart(-110, 0, 14, P["yellow"], OUTLINE, 4)],
                   transform="translate(384 %s)" % f(240 * s)))
    slot_w, slot_h = 92, 184 * s
    for row_y in (570, 365):
        for i in range(5):
            cx, cy = 180 + 100 * i, (CARD_H - row_y) * s
            parts.append(rect(cx - slot_w / 2, cy - slot_h / 2, slot_w, slot_h, 30, "#ffffff", "#f0a8c8", 5))
    return drawn_for_chooser("".join(parts))


def bandage_design(n, w=88, h=170):
    """Design n standing in its slot, drawn for the chooser's squeeze."""
    return drawn_for_chooser(bandage_h(n, w, h * CHOOSER_SQUEEZE, tall=True))


def chooser_backdrop():
    """A uniform dark veil; the chooser stretches it over the whole screen."""
    return rect(0, 0, 8, 8, 0, "#000000", None, opacity=0.35)


# Color_pato: a round patch with a smiling star, outlined for colouring
PATO_W, PATO_H = 260, 180


def pato_shapes():
    """(fill areas, line art) of the picture to colour."""
    body = "M30 90 C30 30 90 12 130 12 C170 12 230 30 230 90 C230 150 170 168 130 168 C90 168 30 150 30 90 Z"
    from artlib import star_points
    pts = star_points(130, 94, 56, 26)
    st = "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts) + " Z"
    hearts = []
    return body, st


def color_pato():
    body, st = pato_shapes()
    parts = [path(body, WHITE, OUTLINE, 7), path(st, WHITE, OUTLINE, 6)]
    parts += [circle(115, 90, 5, OUTLINE, None), circle(145, 90, 5, OUTLINE, None),
              path("M118 106 Q130 116 142 106", None, OUTLINE, 4)]
    for x, y in ((62, 60), (198, 60), (62, 122), (198, 122)):
        parts.append(circle(x, y, 12, WHITE, OUTLINE, 4))
    return "".join(parts)


def color_pato_copy():
    body, st = pato_shapes()
    mask = ['<mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="260" height="180">',
            path(body, WHITE, OUTLINE, 0),
            path(body, None, "#000", 9), path(st, None, "#000", 8)]
    mask += [circle(115, 90, 7, "#000", None), circle(145, 90, 7, "#000", None),
             path("M118 106 Q130 116 142 106", None, "#000", 6)]
    for x, y in ((62, 60), (198, 60), (62, 122), (198, 122)):
        mask.append(circle(x, y, 12, None, "#000", 6))
    mask.append("</mask>")
    return rect(0, 0, 260, 180, 0, WHITE, None, mask="url(#m)"), "".join(mask).replace(
        'stroke="#6b3f2e"', 'stroke="#000"')


def fire():
    return circle(14, 14, 13, "url(#fd)", None), rad_grad("fd", 0.5, 0.5, 0.5, [
        (0, "#ffffff", 1), (0.6, "#ffffff", 0.85), (1, "#ffffff", 0)])


def pencil(i):
    return lambda: pencil_body(PENCILS[i])


def icon_button(inner, col=P["yellow"], dark="#e0b000"):
    return "".join([rect(8, 14, 114, 100, 32, dark, OUTLINE, 6), rect(8, 6, 114, 100, 32, col, OUTLINE, 6),
                    gloss(42, 22, 26, 6, -8, 0.6), inner])


def eraser_btn():
    inner = g([rect(-36, -18, 72, 36, 10, "#ff9cc9", OUTLINE, 5), rect(8, -18, 28, 36, 8, "#7fc8ff", OUTLINE, 5)],
              transform="translate(65 58) rotate(-25)")
    return icon_button(inner, "#ffe6a8", "#e8c060")


def scissors_icon(cx, cy, s, open_deg=22):
    """Scissors standing up, blades at the top."""
    parts = []
    for sgn in (-1, 1):
        parts.append(g([path("M0 0 L-7 -70 Q0 -84 7 -70 Z", "#e6edf5", OUTLINE, 4),
                        ], transform="rotate(%s)" % f(sgn * open_deg)))
    for sgn in (-1, 1):
        parts.append(g([ellipse(0, 34, 14, 18, "none", P["red"], 9), ellipse(0, 34, 14, 18, "none", OUTLINE, 2.5),
                        line(0, 0, 0, 16, P["red"], 8)],
                       transform="rotate(%s)" % f(-sgn * open_deg)))
    parts.append(circle(0, 0, 5, "#8e9bb0", OUTLINE, 3))
    return g(parts, transform="translate(%s %s) scale(%s)" % (f(cx), f(cy), f(s)))


def scissors_btn():
    return icon_button(scissors_icon(65, 60, 0.62, 20), "#c9f0ff", "#7fc0e0")


def right_btn():
    return icon_button(path("M36 58 L56 78 L94 36", None, WHITE, 16) + path("M36 58 L56 78 L94 36", None,
                                                                          "#2e9e44", 9),
                       P["green"], "#2e9e44")


def scissors():
    """120 x 170: open scissors, blades up; the anchor (0.5, 0.2) is in the handles."""
    return scissors_icon(60, 100, 1.0, 22)


BALLOON = {1: (P["blue"], "#2272c4"), 2: ("#ff5fa8", "#d9307e"), 3: (P["yellow"], "#d9a400"),
           4: (P["green"], "#2e9e44"), 5: (P["orange"], "#d9790b")}


def balloon(n):
    def fn():
        col, dark = BALLOON[n]
        parts = [path("M75 150 Q66 172 80 186 Q92 198 78 200", None, "#8e9bb0", 3),
                 path(smooth_closed([(75, 8), (124, 30), (138, 80), (118, 128), (75, 150), (32, 128), (12, 80),
                                     (26, 30)]), "url(#bl)", OUTLINE, 6),
                 path("M68 150 L82 150 L86 160 L64 160 Z", dark, OUTLINE, 4),
                 gloss(48, 46, 14, 24, 25, 0.6), circle(40, 84, 5, WHITE, None, opacity=0.6)]
        if n == 2:
            parts.append(heart(75, 86, 18, WHITE, None))
        return "".join(parts), rad_grad("bl", 0.4, 0.35, 0.7, [(0, "#ffffff", 0.8), (0.25, col), (1, dark)])
    return fn


def pop():
    parts = [star(90, 90, 84, 40, "#ff5fa8", OUTLINE, 6, 8, -90),
             star(90, 90, 50, 26, "#ffd1ea", None, n=8, rot=-67.5),
             star(90, 90, 22, 10, WHITE, None)]
    rnd = Lcg(4)
    for i in range(8):
        a = i * math.pi / 4 + 0.3
        parts.append(circle(90 + 80 * math.cos(a), 90 + 80 * math.sin(a), rnd.uniform(4, 7), P["yellow"], None))
    return "".join(parts)


def register(pic):
    pic("bandage_popup.png", CARD_W, CARD_H)(bandage_card)
    pic("bandage_popup_dim.png", 8, 8)(chooser_backdrop)
    for n in range(10):
        pic("bandage_popup_%d.png" % n, 88, 170)((lambda k: lambda: bandage_design(k))(n))
    pic("Color_pato.png", PATO_W, PATO_H)(color_pato)
    pic("Color_pato copy.png", PATO_W, PATO_H)(color_pato_copy)
    pic("fire.png", 28, 28)(fire)
    for i in range(8):
        pic("pencil_%d.png" % i, 120, 90)(pencil(i))
    pic("Color_erazer.png", 130, 120)(eraser_btn)
    pic("Color_scissors-buttob.png", 130, 120)(scissors_btn)
    pic("Color_right-button.png", 130, 120)(right_btn)
    pic("Color_scissors.png", 120, 170)(scissors)
    for n in range(1, 6):
        pic("balloons0%d.png" % n, 150, 200)(balloon(n))
    pic("balloons2.png", 180, 180)(pop)
