#!/usr/bin/python3
"""Builds every packaged art file of Boo-Boo Clinic into assets/game/, and the
browser page's icons into assets/web/ (they are not packaged with the game).

    python3 assets/generate.py            # everything
    python3 assets/generate.py pictures   # only some parts: pictures pages sounds particles font web sheet

Pictures are drawn as SVG by the helpers in assets/src/ (the SVG text is
written to assets/src/svg/ and rasterised with rsvg-convert), sounds are
synthesised with sox and encoded with lame, particle files are written here.
Beside the pictures, assets/masks/ gets each held tool's working part (the
tool's picture clipped to the part that works), which the game's tests read;
it is not packaged.

The pictures are then packed into texture pages (assets/src/pages.py), which the
game draws from; the loose pictures stay for mods and for drawing without pages.
Everything is deterministic: running it twice gives identical files.
"""

import hashlib
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "src")
OUT = os.path.join(HERE, "game")
WEB_OUT = os.path.join(HERE, "web")
MASK_OUT = os.path.join(HERE, "masks")   # tools' working parts, for the tests; not packaged
SVG_DIR = os.path.join(SRC, "svg")
sys.path.insert(0, SRC)

import pictures      # noqa: E402
import particles     # noqa: E402
import sounds        # noqa: E402
import sheet         # noqa: E402
import icons         # noqa: E402
import pages         # noqa: E402

FONT_SRC = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"
FONT_LICENCE_SRC = "/usr/share/doc/fonts-comfortaa/copyright"


def rasterise(item, out_dir=OUT):
    name, w, h, svg = item
    svg_path = os.path.join(SVG_DIR, name[:-4] + ".svg")
    with open(svg_path, "w", encoding="utf-8") as fh:
        fh.write(svg)
    out = os.path.join(out_dir, name)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", out, svg_path], check=True)
    return name


def build_pictures():
    os.makedirs(SVG_DIR, exist_ok=True)
    items = pictures.all_pictures()
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        list(pool.map(rasterise, items))
        os.makedirs(MASK_OUT, exist_ok=True)
        list(pool.map(lambda item: rasterise(item, MASK_OUT), pictures.all_work_masks()))
    # particle textures that the particle files name
    for name, w, h, svg in particles.textures():
        rasterise((name, w, h, svg))
    print("pictures: %d" % len(items))


def build_pages():
    names = [name for name, _, _, _ in pictures.all_pictures()]
    print("texture pages: %d" % pages.build(OUT, names))


def build_web_icons():
    os.makedirs(SVG_DIR, exist_ok=True)
    os.makedirs(WEB_OUT, exist_ok=True)
    items = icons.all_icons()
    for name, size, svg in items:
        rasterise((name, size, size, svg), WEB_OUT)
    print("web icons: %d" % len(items))


def build_font():
    shutil.copyfile(FONT_SRC, os.path.join(OUT, "Comfortaa-Bold.ttf"))
    shutil.copyfile(FONT_LICENCE_SRC, os.path.join(OUT, "Comfortaa-OFL.txt"))


INTEGRITY = "integrity.txt"


def write_integrity():
    """Every packaged file's SHA-256 and size, so the game can tell a damaged file."""
    names = sorted(n for n in os.listdir(OUT) if not n.startswith(".") and n != INTEGRITY)
    lines = ["# booboo-clinic packaged files 1"]
    for n in names:
        with open(os.path.join(OUT, n), "rb") as fh:
            data = fh.read()
        lines.append("%s %d %s" % (hashlib.sha256(data).hexdigest(), len(data), n))
    # Without it the game takes the list as cut, and so damaged.
    lines.append("# end: %d files" % len(names))
    with open(os.path.join(OUT, INTEGRITY), "w", encoding="utf-8", newline="\n") as fh:
        fh.write("\n".join(lines) + "\n")


def write_manifest():
    write_integrity()
    names = sorted(n for n in os.listdir(OUT) if not n.startswith("."))
    with open(os.path.join(HERE, "manifest.txt"), "w", encoding="utf-8") as fh:
        fh.write("".join(n + "\n" for n in names))
    return names


def main(argv):
    parts = argv[1:] or ["pictures", "pages", "sounds", "particles", "font", "web", "sheet"]
    os.makedirs(OUT, exist_ok=True)
    if "pictures" in parts:
        build_pictures()
    if "pictures" in parts or "pages" in parts:
        build_pages()
    if "sounds" in parts:
        sounds.build(OUT)
    if "particles" in parts:
        particles.build(OUT)
    if "font" in parts:
        build_font()
    if "web" in parts:
        build_web_icons()
    names = write_manifest()
    if "sheet" in parts:
        sheet.build(OUT, os.path.join(HERE, "contact-sheet.png"), SVG_DIR)
        sheet.write_readme(OUT, os.path.join(HERE, "README.md"), names)
    total = sum(os.path.getsize(os.path.join(OUT, n)) for n in names)
    print("files: %d, total %.1f MB" % (len(names), total / 1e6))


if __name__ == "__main__":
    main(sys.argv)
