"""The gentle guide's pictures: the ghost hand that shows a stuck child which thing to drag
where, and the sticker a treated finger's card keeps on the level screen for the rest of the
run."""

from artlib import OUTLINE, WHITE, PALETTE, path, circle, ellipse, star, gloss, smooth_closed

P = PALETTE

# The ghost hand's fingertip, in its picture (SVG y down): the game presses with this point,
# so its anchor there is (34 / 90, 1 - 6 / 120).
GHOST_TIP = (34, 6)


def ghost_hand():
    """90 x 120: a pale, soft hand pressing with its index finger, fingertip at the top. The
    game shows it translucent, so the flat pale fill keeps it from reading as a real hand."""
    fill, line = "#f4f0ff", "#8d7bb8"
    return "".join([
        # little press ripples round the fingertip
        path("M18 14 Q14 6 20 0", None, "#c9bdf0", 3),
        path("M50 14 Q54 6 48 0", None, "#c9bdf0", 3),
        # the fist, the thumb across it, then the pointing finger
        path(smooth_closed([(24, 50), (58, 44), (80, 56), (84, 86), (70, 112), (36, 114),
                            (18, 96), (14, 66)]), fill, line, 5),
        path("M56 62 Q70 60 80 66 M56 78 Q70 76 82 82 M54 94 Q66 94 76 98", None, "#b9aadf", 3.5),
        path(smooth_closed([(12, 72), (30, 66), (46, 78), (40, 92), (20, 94), (8, 84)]), fill, line, 5),
        path("M24 58 L24 14 Q24 4 34 4 Q44 4 44 14 L44 70 Z", fill, line, 5),
        ellipse(34, 14, 6, 5, "#ffe3ec", "#d9a3b8", 2),
        gloss(30, 30, 3, 10, 0, 0.7),
    ])


def sticker():
    """64 x 64: a gold star badge on a white round sticker with a scalloped look, for the
    corner of a level card."""
    return "".join([
        circle(32, 33, 28, WHITE, OUTLINE, 5),
        circle(32, 33, 22, "#fff6cf", None),
        star(32, 34, 19, 8.5, P["yellow"], OUTLINE, 4),
        gloss(24, 24, 5, 2.5, -30, 0.8),
    ])


def register(pic):
    pic("nudge_hand.png", 90, 120)(ghost_hand)
    pic("LS_sticker.png", 64, 64)(sticker)
