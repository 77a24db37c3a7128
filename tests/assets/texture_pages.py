#!/usr/bin/env python3
"""The texture pages of the asset generator (assets/src/pages.py) on made-up pictures: the game's
own art fits one page a group, so the rules for a group that needs several pages, and for the
smallest page, are shown here; and the page PNG writer's rows, read back by a decoder of the
test's own, whichever filter each row is written with."""
import os
import random
import struct
import sys
import tempfile
import unittest
import zlib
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


def read_png(path):
    """(width, height, rows, filters) of an 8-bit RGBA PNG, unfiltered here byte by byte."""
    with open(path, "rb") as fh:
        data = fh.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, w = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        assert struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(kind + body)
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = w * 4
    rows, filters, previous = [], [], bytes(stride)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            if kind == 1:
                line[i] = (line[i] + (line[i - 4] if i >= 4 else 0)) % 256
            elif kind == 2:
                line[i] = (line[i] + previous[i]) % 256
            else:
                assert kind == 0, kind
        rows.append(bytes(line))
        filters.append(kind)
        previous = line
    return w, h, rows, filters


class PagePng(unittest.TestCase):
    def test_the_difference_of_every_byte(self):
        rnd = random.Random(5)
        for n in (1, 4, 37):
            a = bytes(rnd.randrange(256) for _ in range(n))
            b = bytes(rnd.randrange(256) for _ in range(n))
            self.assertEqual(pages._sub_bytes(a, b, n), bytes((x - y) % 256 for x, y in zip(a, b)))
        every = bytes(range(256))
        self.assertEqual(pages._sub_bytes(every, every[::-1], 256),
                         bytes((x - (255 - x)) % 256 for x in range(256)))

    def test_rows_read_back_with_the_filter_that_packs_smallest(self):
        w = 64
        rnd = random.Random(7)
        noise = bytes(rnd.randrange(256) for _ in range(w * 4))
        # Rows the one filter packs far better than the others: noise (none), noise brightened
        # row by row (up), and ramps of their own start and step (left).
        brighter = [bytes((v + r) % 256 for v in noise) for r in range(8)]
        ramps = []
        for r in range(8):
            start, step = rnd.randrange(256), rnd.randrange(1, 256)
            ramps.append(bytes((start + step * i) % 256 for i in range(w * 4)))
        cases = [([noise], 0), (brighter, 2), (ramps, 1)]  # rows, and the filter of them all
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "page.png")
            for rows, kind in cases:
                with self.subTest(kind=kind):
                    pages.write_png(path, w, len(rows), rows)
                    self.assertEqual(read_png(path), (w, len(rows), rows, [kind] * len(rows)))


if __name__ == "__main__":
    unittest.main()
