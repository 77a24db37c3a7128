"""Texture pages: the pictures packed into a few large PNGs, and an index of where each lies.

Each picture is trimmed to its opaque bounds (plus one pixel, so filtering at the edge blends
with the transparent pixel beside it as it did in the picture), placed on the page of its group
(pictures drawn together share a page) with a margin that repeats what the picture's own edge
gives a filter (the clamped border), and listed with its full size and where its trimmed part
starts, so the game keeps every size and anchor. The loose pictures stay packaged for mods and
for drawing without pages.

Index lines (pages.txt), after a header line and before the end line "# end: N lines" (N the
lines between the two; the game takes an index without it as cut, and so damaged):
    page FILE WIDTH HEIGHT
    PAGE X Y W H PX PY PW PH FULL_W FULL_H opaque|alpha NAME
    part X Y W H PX PY PW PH opaque|alpha NAME
X Y W H is a rectangle of the page, PX PY PW PH the rectangle of the picture it shows (from the
picture's top left; larger when the picture is stored shrunk), NAME the rest of the line (it may
hold spaces). A large picture that is mostly transparent is drawn as bands (its parts, on the
page too) that each cover only the columns their rows need, so fewer pixels are shaded. A
group whose pictures are shown one at a time (the hints) puts each on a page of its own, so only
the one shown is held.
"""

import os
import struct
import subprocess
import tempfile
import zlib

INDEX = "pages.txt"
PICTURE_FIELDS = 12  # fields of a picture line before its name
HEADER = "# booboo-clinic texture pages 2"
MAX_SIDE = 2048  # the phones' GPUs take 2048 x 2048
MARGIN = 2
PAGE_STEP = 16  # page sides tried when looking for the smallest page of a group
BANDS_FROM = 40000  # pictures of more trimmed pixels than this are drawn in bands
BAND_ROWS = 32
RUN_GAP = 16  # a band is cut where this many transparent columns lie between what it shows
SOLID_MARGIN = 2  # opaque parts keep this far inside, so filtering reads only opaque pixels
SOLID_FROM = 32  # narrower opaque runs are not worth a part of their own
# Opaque parts cost a draw call of their own; only pictures this large are worth it.
SOLID_PICTURES_FROM = 300000
# Pictures stored smaller than they are drawn: the hand's shadow is a wide blur (14 px), so a
# quarter of its size holds everything in it.
SHRINK = {"shadow.png": 4}

# Page groups in order: a picture goes to the first group whose test takes it. The treatment
# scene draws its background and the hand's shadow first, then the finger's leg, then the
# tools, panel and wounds (the hints last); the popups come over it.
ONE_PAGE_EACH = {"hint"}

GROUPS = [
    ("splash", lambda n: n == "Splash.png"),
    ("main", lambda n: n.startswith("MS_")),
    ("level", lambda n: n.startswith("LS_") or n == "Setting_home-button.png"),
    ("finger1", lambda n: n == "leg1.png"),
    ("finger2", lambda n: n == "leg2.png"),
    ("finger3", lambda n: n == "leg3.png"),
    ("finger4", lambda n: n == "leg4.png"),
    ("paint", lambda n: n.startswith(("Color_", "pencil_"))),
    ("bandages", lambda n: n.startswith("bandage_popup")),
    ("balloons", lambda n: n.startswith("balloons")),
    # The nudge's ghost hand fits in this page's spare corner, which the treatment draws anyway.
    ("hand", lambda n: n in ("background.png", "shadow.png", "Setting_level-button.png",
                             "nudge_hand.png")),
    ("hint", lambda n: n.startswith("imgHint_")),
    ("dust", lambda n: n == "dust.png"),
    ("treatment", lambda n: True),
]


def read_rgba(path):
    """(width, height, RGBA bytes, straight alpha) of a PNG, through gdk-pixbuf."""
    with tempfile.NamedTemporaryFile(suffix=".pixdata") as tmp:
        subprocess.run(["gdk-pixbuf-pixdata", path, tmp.name], check=True)
        with open(tmp.name, "rb") as fh:
            data = fh.read()
    magic, _, kind, stride, w, h = struct.unpack(">4sIIIII", data[:24])
    assert magic == b"GdkP" and kind >> 24 == 1, path  # raw pixels, not run-length coded
    channels = 4 if kind & 0xFF == 2 else 3
    rows = data[24:]
    if channels == 4 and stride == w * 4:
        return w, h, rows[:w * h * 4]
    out = bytearray()
    for y in range(h):
        row = rows[y * stride:y * stride + w * channels]
        if channels == 4:
            out += row
        else:
            rgba = bytearray(w * 4)
            rgba[0::4], rgba[1::4], rgba[2::4] = row[0::3], row[1::3], row[2::3]
            rgba[3::4] = b"\xff" * w
            out += rgba
    return w, h, bytes(out)


def opaque_bounds(w, h, px):
    """(left, top, width, height) of the pixels with any alpha, or None."""
    top = bottom = None
    left, right = w, 0
    for y in range(h):
        alpha = px[y * w * 4 + 3:(y + 1) * w * 4:4]
        rest = alpha.lstrip(b"\0")
        if not rest:
            continue
        top = y if top is None else top
        bottom = y
        left = min(left, w - len(rest))
        right = max(right, len(alpha.rstrip(b"\0")))
    if top is None:
        return None
    return left, top, right - left, bottom - top + 1


def shrunk(w, h, px, k):
    """The picture at 1/k of its size: each pixel the mean of a k x k block, colours weighted
    by their alpha (as the game's premultiplied drawing mixes them)."""
    out = bytearray((w // k) * (h // k) * 4)
    for sy in range(h // k):
        for sx in range(w // k):
            r = g = b = a = 0
            for y in range(sy * k, sy * k + k):
                base = (y * w + sx * k) * 4
                block = px[base:base + k * 4]
                for i in range(0, k * 4, 4):
                    alpha = block[i + 3]
                    r += block[i] * alpha
                    g += block[i + 1] * alpha
                    b += block[i + 2] * alpha
                    a += alpha
            o = (sy * (w // k) + sx) * 4
            if a:
                out[o:o + 4] = bytes((round(r / a), round(g / a), round(b / a), round(a / (k * k))))
    return bytes(out)


def is_opaque(w, h, px):
    return not px[3::4].strip(b"\xff")


class Piece:
    """A rectangle of a picture that goes on a page: (left, top, tw, th) in the picture's stored
    pixels, placed at (x, y) on the page."""

    def __init__(self, pic, left, top, width, rows, solid):
        self.pic, self.name = pic, pic.name
        self.left, self.top, self.tw, self.th = left, top, width, rows
        self.solid = solid
        self.x = self.y = 0


class Picture:
    def __init__(self, name, path):
        self.name = name
        self.w, self.h, px = read_rgba(path)  # the picture's own size, as the game knows it
        # Stored at 1/shrink of its size when a picture is so soft that filtering brings it back.
        self.shrink = SHRINK.get(name, 1)
        if self.w % self.shrink or self.h % self.shrink:
            self.shrink = 1
        self.sw, self.sh = self.w // self.shrink, self.h // self.shrink
        self.px = px if self.shrink == 1 else shrunk(self.w, self.h, px, self.shrink)
        self.opaque = is_opaque(self.sw, self.sh, self.px)
        bounds = opaque_bounds(self.sw, self.sh, self.px) or (0, 0, 1, 1)
        # One pixel more on each side, within the picture.
        left, top = max(bounds[0] - 1, 0), max(bounds[1] - 1, 0)
        right = min(bounds[0] + bounds[2] + 1, self.sw)
        bottom = min(bounds[1] + bounds[3] + 1, self.sh)
        self.left, self.top = left, top
        self.tw, self.th = right - left, bottom - top
        self._bands = None

    @property
    def cut(self):
        """Whether the picture goes on the page as the runs of its bands, not whole."""
        if self._bands is None:
            self._bands = self.bands()
        return bool(self._bands)

    def pieces(self):
        """What goes on the page: the trimmed picture whole, or the runs it is cut into."""
        if not self.cut:
            return [Piece(self, self.left, self.top, self.tw, self.th, self.opaque)]
        return [Piece(self, left, top, width, rows, solid)
                for top, rows, left, width, solid in self._bands]

    def index_lines(self, file, pieces):
        """The picture's line and, when it is cut, a part line for each of its pieces. A cut
        picture has no whole on the page: its line gives only the part of the picture it shows."""
        k = self.shrink
        kind = "opaque" if self.opaque else "alpha"
        if not self.cut:
            (one,) = pieces
            return ["%s %d %d %d %d %d %d %d %d %d %d %s %s" % (
                file, one.x, one.y, one.tw, one.th, one.left * k, one.top * k, one.tw * k,
                one.th * k, self.w, self.h, kind, self.name)]
        lines = ["%s 0 0 0 0 %d %d %d %d %d %d %s %s" % (
            file, self.left, self.top, self.tw, self.th, self.w, self.h, kind, self.name)]
        for piece in pieces:
            lines.append("part %d %d %d %d %d %d %d %d %s %s" % (
                piece.x, piece.y, piece.tw, piece.th, piece.left, piece.top, piece.tw, piece.th,
                "opaque" if piece.solid else "alpha", self.name))
        return lines

    def bands(self):
        """(top, height, left, width, opaque) of each part in picture pixels, or [] to draw the
        picture whole: bands of rows, each cut to the columns its rows use, and split around the
        columns that are fully opaque, which draw without blending and hide what is under them."""
        if self.opaque or self.shrink > 1 or self.tw * self.th <= BANDS_FROM:
            return []
        out = []
        for top in range(self.top, self.top + self.th, BAND_ROWS):
            rows = min(BAND_ROWS, self.top + self.th - top)
            for left, right in self._used_runs(top, rows):
                solid = (self._solid_columns(top, rows, left, right)
                         if self.tw * self.th > SOLID_PICTURES_FROM else None)
                if solid:
                    a, b = solid
                    pieces = [(left, a, False), (a, b, True), (b, right, False)]
                else:
                    pieces = [(left, right, False)]
                out += [(top, rows, x0, x1 - x0, o) for x0, x1, o in pieces if x1 > x0]
        return out

    def row(self, y, x0, x1):
        """Row y of the picture from x0 to x1, coordinates clamped into it (its border repeats)."""
        y = min(max(y, 0), self.sh - 1)
        base = y * self.sw * 4
        out = bytearray()
        if x0 < 0:
            out += self.px[base:base + 4] * (-x0)
        out += self.px[base + max(x0, 0) * 4:base + min(x1, self.sw) * 4]
        if x1 > self.sw:
            out += self.px[base + (self.sw - 1) * 4:base + self.sw * 4] * (x1 - self.sw)
        return out

    def _alpha_row(self, y):
        return self.px[y * self.sw * 4 + 3:(y + 1) * self.sw * 4:4]

    def _used_runs(self, top, rows):
        """(left, right) of the runs of columns that the band's rows use, one pixel wider on each
        side and on the rows above and below (filtering reaches them); runs closer than RUN_GAP
        are one run."""
        used = bytearray(self.sw)
        end = self.left + self.tw
        for y in range(max(top - 1, self.top), min(top + rows + 1, self.top + self.th)):
            alpha = self._alpha_row(y)
            for x in range(self.left, end):
                if alpha[x]:
                    lo, hi = max(x - 1, self.left), min(x + 2, end)
                    used[lo:hi] = b"\1" * (hi - lo)
        runs = []
        x = self.left
        while x < end:
            if not used[x]:
                x += 1
                continue
            start = x
            while x < end and (used[x] or any(used[x:x + RUN_GAP])):
                x += 1
            runs.append((start, x))
        return runs

    def _solid_columns(self, top, rows, left, right):
        """The widest run of columns opaque in every row the band's filtering reads, kept
        SOLID_MARGIN inside it, or None."""
        y0, y1 = top - SOLID_MARGIN, top + rows + SOLID_MARGIN
        if y0 < 0 or y1 > self.sh:
            return None
        solid = None
        for y in range(y0, y1):
            row = bytes(255 if a == 255 else 0 for a in self._alpha_row(y)[left:right])
            solid = row if solid is None else bytes(p & q for p, q in zip(solid, row))
        best, start = (0, 0), None
        for x, a in enumerate(solid + b"\0"):
            if a and start is None:
                start = x
            elif not a and start is not None:
                best = max(best, (x - start, start))
                start = None
        width, start = best
        a, b = left + start + SOLID_MARGIN, left + start + width - SOLID_MARGIN
        return (a, b) if b - a >= SOLID_FROM else None

def pack(pictures):
    """The pictures on as few pages as hold them, each page as small as the packing finds: a
    group that fits one page goes on the smallest page found for it (texture memory is the
    page's area, not the pictures'); a larger group fills full-size pages in turn. Returns the
    pages' lists."""
    if _pack_into(pictures, MAX_SIDE, MAX_SIDE) is None:
        return _pack_pages(pictures)
    best = None
    widest = max(p.tw for p in pictures) + 2 * MARGIN
    for w in range(widest, MAX_SIDE + PAGE_STEP, PAGE_STEP):
        w = min(w, MAX_SIDE)
        h = _least_height(pictures, w)
        if h is not None and (best is None or w * h < best[0] * best[1]):
            best = (w, h)
    return [_pack_into(pictures, *best)]


def _least_height(pictures, w):
    """The least page height, in PAGE_STEP steps, that holds the pictures at width w, or None."""
    tallest = max(p.th for p in pictures) + 2 * MARGIN
    low, high = tallest, MAX_SIDE
    if _pack_into(pictures, w, high) is None:
        return None
    while high - low > PAGE_STEP:
        mid = (low + high) // 2
        if _pack_into(pictures, w, mid) is None:
            low = mid
        else:
            high = mid
    return high


def _pack_into(pictures, w, h):
    """Guillotine packing into one w x h page, largest first, each into the free space that fits
    it most snugly; the pictures placed, or None when they do not all fit."""
    free = [(0, 0, w, h)]
    for p in _largest_first(pictures):
        if not _place(p, p.tw + 2 * MARGIN, p.th + 2 * MARGIN, free):
            return None
    return list(pictures)


def _pack_pages(pictures):
    pages = []
    for p in _largest_first(pictures):
        w, h = p.tw + 2 * MARGIN, p.th + 2 * MARGIN
        for members, free in pages:
            if _place(p, w, h, free):
                members.append(p)
                break
        else:
            free = [(0, 0, MAX_SIDE, MAX_SIDE)]
            assert _place(p, w, h, free), p.name  # larger than a page
            pages.append(([p], free))
    return [members for members, _ in pages]


def _largest_first(pictures):
    return sorted(pictures, key=lambda p: (-p.tw * p.th, p.name))


def _place(p, w, h, free):
    fits = [r for r in free if r[2] >= w and r[3] >= h]
    if not fits:
        return False
    x, y, fw, fh = min(fits, key=lambda r: (min(r[2] - w, r[3] - h), r[1], r[0]))
    free.remove((x, y, fw, fh))
    p.x, p.y = x + MARGIN, y + MARGIN
    # Split the rest along the shorter leftover, keeping the larger free piece whole.
    if fw - w > fh - h:
        free += [(x + w, y, fw - w, fh), (x, y + h, w, fh - h)]
    else:
        free += [(x, y + h, fw, fh - h), (x + w, y, fw - w, h)]
    free[:] = [r for r in free if r[2] > 0 and r[3] > 0]
    return True


def page_size(pictures):
    w = max(p.x + p.tw + MARGIN for p in pictures)
    h = max(p.y + p.th + MARGIN for p in pictures)
    return w, h


def _sub_bytes(a, b, n):
    """(a - b) mod 256 for each of n bytes, the bytes taken as one big number each."""
    high = int.from_bytes(b"\x80" * n, "big")
    x = int.from_bytes(a, "big")
    y = int.from_bytes(b, "big")
    diff = ((x | high) - (y & ~high & ((1 << (8 * n)) - 1))) ^ ((x ^ ~y) & high)
    return (diff & ((1 << (8 * n)) - 1)).to_bytes(n, "big")


def write_png(path, w, h, rows):
    """An RGBA PNG; every row filtered the one way (none, left or up) that packs smallest."""
    stride = w * 4
    zero = bytes(stride)
    candidates = []
    for kind in (0, 1, 2):
        out = bytearray()
        for y, row in enumerate(rows):
            if kind == 0:
                line = row
            elif kind == 1:
                line = _sub_bytes(row, b"\0\0\0\0" + row[:-4], stride)
            else:
                line = _sub_bytes(row, rows[y - 1] if y else zero, stride)
            out += bytes([kind]) + line
        candidates.append(zlib.compress(bytes(out), 9))
    data = min(candidates, key=len)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as fh:
        fh.write(b"\x89PNG\r\n\x1a\n")
        fh.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        fh.write(chunk(b"IDAT", data))
        fh.write(chunk(b"IEND", b""))


def render_page(path, pieces):
    w, h = page_size(pieces)
    page = [bytearray(w * 4) for _ in range(h)]
    for piece in pieces:
        x0 = piece.x - MARGIN
        for dy in range(-MARGIN, piece.th + MARGIN):
            src = piece.pic.row(piece.top + dy, piece.left - MARGIN, piece.left + piece.tw + MARGIN)
            page[piece.y + dy][x0 * 4:x0 * 4 + len(src)] = src
    write_png(path, w, h, [bytes(r) for r in page])
    return w, h


def listed_pictures(index_text):
    """{picture name: its page file} of an index's picture lines."""
    names = {}
    for line in index_text.splitlines()[1:]:
        fields = line.split(" ", PICTURE_FIELDS)  # the name, last, may hold spaces
        if len(fields) == PICTURE_FIELDS + 1 and fields[0] not in ("page", "part"):
            names[fields[PICTURE_FIELDS]] = fields[0]
    return names


def group_of(name):
    return next(g for g, takes in GROUPS if takes(name))


def build(out_dir, names):
    """Writes page-GROUP[-N].png and the index for the named pictures in out_dir."""
    for old in os.listdir(out_dir):
        if old.startswith("page-") and old.endswith(".png"):
            os.remove(os.path.join(out_dir, old))
    by_group = {}
    for name in sorted(names):
        by_group.setdefault(group_of(name), []).append(Picture(name, os.path.join(out_dir, name)))
    lines = [HEADER]
    for group, _ in GROUPS:
        if group not in by_group:
            continue
        pictures = by_group[group]
        packed = ([pack(p.pieces())[0] for p in pictures] if group in ONE_PAGE_EACH
                  else pack([piece for p in pictures for piece in p.pieces()]))
        for i, members in enumerate(packed):
            if group in ONE_PAGE_EACH:
                file = "page-%s.png" % os.path.splitext(members[0].name)[0]
            else:
                file = "page-%s%s.png" % (group, "" if i == 0 else "-%d" % (i + 1))
            w, h = render_page(os.path.join(out_dir, file), members)
            lines.append("page %s %d %d" % (file, w, h))
            for p in sorted({piece.pic for piece in members}, key=lambda p: p.name):
                pieces = [piece for piece in members if piece.pic is p]
                # A picture's parts are drawn from its own page.
                assert len(pieces) == len(p.pieces()), p.name
                lines += p.index_lines(file, pieces)
    lines.append("# end: %d lines" % (len(lines) - 1))
    with open(os.path.join(out_dir, INDEX), "w", encoding="utf-8", newline="\n") as fh:
        fh.write("\n".join(lines) + "\n")
    return len([l for l in lines if l.startswith("page ")])
