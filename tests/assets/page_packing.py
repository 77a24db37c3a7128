#!/usr/bin/env python3
"""The texture page packing of the asset generator (assets/src/pages.py) on made-up pictures:
the game's own art fits one page a group, so the rules for a group that needs several pages, and
for the smallest page, are shown here."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "assets" / "src"))
import pages  # noqa: E402


class Piece:
    def __init__(self, name, tw, th):
        self.name, self.tw, self.th = name, tw, th
        self.x = self.y = None


def pieces(count, w, h, prefix="p"):
    return [Piece("%s%03d" % (prefix, i), w, h) for i in range(count)]


class PagePacking(unittest.TestCase):
    def assertSoundPages(self, given, packed):
        """Every piece on exactly one page, margins and all inside the page, none overlapping."""
        placed = [p for page in packed for p in page]
        self.assertEqual(sorted(p.name for p in placed), sorted(p.name for p in given))
        m = pages.MARGIN
        for page in packed:
            boxes = [(p.x - m, p.y - m, p.x + p.tw + m, p.y + p.th + m) for p in page]
            for x0, y0, x1, y1 in boxes:
                self.assertGreaterEqual(min(x0, y0), 0)
                self.assertLessEqual(max(x1, y1), pages.MAX_SIDE)
            for i, a in enumerate(boxes):
                for b in boxes[i + 1:]:
                    apart = a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]
                    self.assertTrue(apart, (a, b))

    def test_a_group_larger_than_a_page_fills_full_pages_in_turn(self):
        side = pages.MAX_SIDE // 4 - 2 * pages.MARGIN  # 16 to a page, with their margins
        cases = [
            (pieces(5, 1500, 1500), 5),        # one a page
            (pieces(100, side, side), 7),      # 16, 16, ... and 4 on the last
            (pieces(17, side, side), 2),       # one past a full page
            (pieces(3, 2000, 1200) + pieces(6, 40, 800, "s"), 3),  # the narrow ones in the gaps
        ]
        for given, count in cases:
            with self.subTest(pieces=len(given), first=(given[0].tw, given[0].th)):
                packed = pages.pack(given)
                self.assertEqual(len(packed), count)
                self.assertSoundPages(given, packed)
                # The largest first: the first page is full before a second is begun.
                self.assertEqual(max(p.tw * p.th for p in given),
                                 max(p.tw * p.th for p in packed[0]))

    def test_a_group_on_one_page_gets_the_smallest_page_that_holds_it(self):
        m2 = 2 * pages.MARGIN
        for count, w, h in [(4, 100, 100), (1, 300, 20), (6, 60, 124), (2, 2000, 900)]:
            with self.subTest(count=count, w=w, h=h):
                given = pieces(count, w, h)
                packed = pages.pack(given)
                self.assertEqual(len(packed), 1)
                self.assertSoundPages(given, packed)
                pw, ph = pages.page_size(packed[0])
                # These fill their page exactly: no page is smaller than their area.
                self.assertEqual(pw * ph, count * (w + m2) * (h + m2))

    def test_a_piece_larger_than_a_page_is_refused(self):
        with self.assertRaises(AssertionError):
            pages.pack(pieces(2, pages.MAX_SIDE, 10))


if __name__ == "__main__":
    unittest.main()
