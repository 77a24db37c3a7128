"""The app icon for the browser's home screen: a happy finger with a star plaster.

Drawn once on a 512 x 512 canvas and rasterised at each size.  The maskable
variant fills the whole square (launchers cut their own shape) and shrinks the
motif into the central 80 %, the area every launcher mask keeps.
"""

import math
from artlib import (OUTLINE, WHITE, PALETTE, SKIN, f, path, rect, ellipse, g, gloss, star, face, capsule_path,
                    lin_grad, rad_grad, svg_doc, Lcg)
from pics_tools import bandage_h

P = PALETTE
S = 512
SKY_TOP, SKY_BOTTOM, GRASS = "#9fe3ff", "#e6f8ff", "#8fd6a8"   # the main screen's wall and floor


def backdrop(rx):
    shapes = [rect(0, 0, S, S, rx, "url(#isky)", None, 0)]
    rnd = Lcg(21)
    for i, (x, y) in enumerate(((70, 96), (440, 70), (96, 300), (430, 250), (60, 190))):
        s = rnd.uniform(12, 18)
        c = ("#ffffff", "#fff4c2", "#ffe3ef", "#e2f4ff")[i % 4]
        shapes.append(path("M%s %s h%s M%s %s v%s" % (f(x - s), f(y), f(2 * s), f(x), f(y - s), f(2 * s)),
                          None, c, s * 0.7, opacity=0.9))
    # the floor, a soft hill behind the finger
    shapes.append(path("M-20 420 Q256 360 532 420 L532 540 L-20 540 Z", GRASS, None, 0))
    shapes.append(path("M-20 420 Q256 360 532 420", None, WHITE, 12, opacity=0.7))
    return shapes


def nail(cx, cy, w, h, rot):
    # the game's nail without its half-moon, which reads as a frown this small
    return g([rect(cx - w / 2, cy - h / 2, w, h, w * 0.45, "#ffc4cf", "#d77b8c", 7),
              path("M%s %s Q%s %s %s %s" % (f(cx - w * 0.34), f(cy - h * 0.3), f(cx), f(cy - h * 0.5),
                                            f(cx + w * 0.34), f(cy - h * 0.3)), None, "#fff3f5", 10),
              ellipse(cx - w * 0.2, cy - h * 0.02, w * 0.09, h * 0.22, WHITE, None, 0, opacity=0.7)],
             transform="rotate(%s %s %s)" % (f(rot), f(cx), f(cy)))


def finger():
    # the finger stands up from the bottom edge, leaning a little, and runs on below the canvas
    # so that the maskable variant's shrink leaves no gap under it
    tip, base = (262, 150, 96), (236, 760, 104)
    d = capsule_path(tip[0], tip[1], tip[2], base[0], base[1], base[2])
    tilt = math.degrees(math.atan2(tip[0] - base[0], base[1] - tip[1]))
    shapes = [path(d, OUTLINE, OUTLINE, 26), path(d, "url(#iskin)", None, 0),
             path("M196 190 L176 470", None, WHITE, 22, opacity=0.35)]
    shapes.append(nail(264, 128, 104, 112, tilt))
    # the plaster across the boo-boo, a little askew
    stars = [star(x, 50, 12, 6, c, OUTLINE, 3) for x, c in ((37, P["pink"]), (163, P["blue"]))]
    shapes.append(g([bandage_h(0, 200, 100)] + stars,
                   transform="translate(250 262) rotate(%s) scale(1.4) translate(-100 -50)" % f(tilt - 14)))
    shapes.append(face(242, 372, 84, "happy", eye_gap=40))
    return shapes


def sparkles():
    return [star(408, 150, 30, 14, P["yellow"], OUTLINE, 6, rot=-80),
            star(110, 380, 20, 9, P["pink"], OUTLINE, 5, rot=-100),
            gloss(408 - 8, 140, 7, 3, -30, 0.8)]


def icon_svg(size, maskable=False):
    defs = (lin_grad("isky", 0, 0, 0, 1, [(0, SKY_TOP), (1, SKY_BOTTOM)])
            + rad_grad("iskin", 0.4, 0.3, 0.8, [(0, "#ffe6d2"), (0.6, SKIN), (1, "#ffc6a0")]))
    if maskable:
        motif = g(finger() + sparkles(), transform="translate(%s %s) scale(0.8)" % (f(S * 0.1), f(S * 0.1)))
        body = backdrop(0) + [motif]
    else:
        # the finger is clipped to the rounded square, so it seems to come up from inside it
        clip = '<clipPath id="iclip">%s</clipPath>' % rect(0, 0, S, S, 112, "#000", None, 0)
        defs += clip
        body = [g(backdrop(112) + finger() + sparkles(), clip_path="url(#iclip)")]
    return svg_doc(size, size, "".join(body), defs, view="0 0 %d %d" % (S, S))


def all_icons():
    """(file, size, svg) for every icon the page's manifest names."""
    return [("icon-192.png", 192, icon_svg(192)),
            ("icon-512.png", 512, icon_svg(512)),
            ("icon-maskable-512.png", 512, icon_svg(512, maskable=True))]
