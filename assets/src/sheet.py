"""Contact sheet of every picture and the assets README."""

import base64
import os
import struct
import subprocess


def png_size(p):
    with open(p, "rb") as fh:
        head = fh.read(24)
    return struct.unpack(">II", head[16:24])


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def build(out_dir, sheet_png, svg_dir, names=None, cols=10, cell=190):
    # The texture pages hold the same pictures again.
    names = names or sorted(n for n in os.listdir(out_dir)
                            if n.endswith(".png") and not n.startswith("page-"))
    rows = (len(names) + cols - 1) // cols
    lab = 30
    W, H = cols * cell, rows * (cell + lab)
    parts = ['<rect width="%d" height="%d" fill="#f4f1ea"/>' % (W, H),
             '<pattern id="ck" width="16" height="16" patternUnits="userSpaceOnUse">'
             '<rect width="8" height="8" fill="#e2ddd2"/><rect x="8" y="8" width="8" height="8" fill="#e2ddd2"/>'
             '</pattern>']
    for i, n in enumerate(names):
        if n is None:  # an empty cell
            continue
        p = os.path.join(out_dir, n)
        w, h = png_size(p)
        x0 = (i % cols) * cell
        y0 = (i // cols) * (cell + lab)
        s = min((cell - 12) / w, (cell - 12) / h, 1.0)
        dw, dh = w * s, h * s
        with open(p, "rb") as fh:
            data = base64.b64encode(fh.read()).decode("ascii")
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="url(#ck)"/>' % (x0 + 4, y0 + 4, cell - 8, cell - 8))
        parts.append('<image x="%.1f" y="%.1f" width="%.1f" height="%.1f" xlink:href="data:image/png;base64,%s"/>' % (
            x0 + (cell - dw) / 2, y0 + (cell - dh) / 2, dw, dh, data))
        parts.append('<text x="%d" y="%d" font-family="DejaVu Sans" font-size="11" text-anchor="middle" '
                     'fill="#333">%s</text>' % (x0 + cell // 2, y0 + cell + 12, esc(n)))
        parts.append('<text x="%d" y="%d" font-family="DejaVu Sans" font-size="10" text-anchor="middle" '
                     'fill="#777">%dx%d</text>' % (x0 + cell // 2, y0 + cell + 25, w, h))
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="%d" '
           'height="%d"><defs></defs>%s</svg>' % (W, H, "".join(parts)))
    tmp = os.path.join(svg_dir, "..", "contact-sheet.svg") if svg_dir else sheet_png + ".svg"
    with open(tmp, "w") as fh:
        fh.write(svg)
    subprocess.run(["rsvg-convert", "-o", sheet_png, tmp], check=True)
    os.remove(tmp)


README_HEAD = """# Boo-Boo Clinic art, sounds, particles and font

Everything in `game/` is generated. Do not edit those files by hand; change the
drawing code in `src/` and run

    python3 assets/generate.py

(with /usr/bin/python3, standard library only). It needs `rsvg-convert`
(librsvg2-bin), `sox` with `libsox-fmt-mp3`, `lame` and `fonts-comfortaa`, all
installed by `tools/setup.sh`; the texture pages read the pictures back with
`gdk-pixbuf-pixdata` (libgdk-pixbuf2.0-bin). The output is deterministic: fixed seeds, no
timestamps (lame runs with `--noreplaygain` and no ID3 tag, gzip with mtime 0),
so a second run gives the same files byte for byte.

Layout:

- `generate.py` - the one command.
- `src/artlib.py` - shared SVG helpers (outline colour, gloss, faces, stars...).
- `src/hand.py`, `src/pics_*.py` - the pictures.
- `src/svg/` - the SVG text of every picture, as written by the generator.
- `src/sounds.py` - sound synthesis (sox) and MP3 encoding (lame).
- `src/particles.py` - particle descriptions and their textures.
- `src/icons.py` - the browser page's app icons.
- `src/pages.py` - the texture pages: `game/page-*.png` hold the pictures, trimmed
  and packed by the groups drawn together, and `game/pages.txt` says where each
  lies (its full size and anchor stay the picture's). The game draws from them;
  the loose pictures stay for mods and for drawing without pages.
- `src/sheet.py` - contact sheet and this README.
- `contact-sheet.png` - every picture at a glance.
- `manifest.txt` - every packaged file name, sorted.
- `web/` - the app icons for the browser page (192, 512 and a maskable 512);
  not packaged with the game, the site script copies them.

Pictures are drawn for a 768x1024 portrait design and exported at 1x; the
hand pictures are 956x1084 and their overlays are placed in the hand's own
pixels, so sizes must not change.

## Font

`Comfortaa-Bold.ttf` (Comfortaa by Johan Aakerlund, from Debian
`fonts-comfortaa`) is used wherever the game asks for "Arial Rounded MT
Bold". It is licensed under the SIL Open Font License 1.1; the full licence
text ships next to it as `Comfortaa-OFL.txt`.

## Particle files

`ToolCompleteParticle.plist` and `PhaseCompleteParticle.plist` embed their
texture (`textureImageData`, a gzipped PNG in base64); their `textureFileName`
is only the cache name and no such file is packaged. The others name a packaged
texture: `shower_view1_particle.plist` and `change_shower_new 2.plist` use
`particle_drop.png`, `drug_spray_particle.plist` uses `particle_puff.png`.

## Sounds

- `MUSIC.mp3` - a cheerful 30 s tune (plucked melody, bass, off-beat chords and
  a soft shaker, 128 beats per minute, 16 bars). It is rendered twice in a row
  with a little reverb and the second pass is kept, so the echo at its start
  continues the end and the loop has no click. 96 kbps mono.
- `tap button.mp3` - a 0.1 s soft pop.
- `shower.mp3` - 1.6 s of filtered running-water noise; its end is cross-faded
  into its start, so it loops seamlessly.
- `particle 1.mp3` - a 0.6 s sparkly chime.
- `View Complete Particle.mp3` - a 1.5 s little fanfare.

## Notes on sizes

Where the layout leaves a size free, the pictures use the suggested size,
except `finerger-ring.png`, 210 x 80, so that the ring spans the whole width of
finger 1. The finger nails all share a 110 x 130 canvas; each nail is drawn
smaller for the smaller fingers and turned along its finger.

## Files

| file | size |
|---|---|
"""


def write_readme(out_dir, readme, names):
    rows = []
    for n in names:
        p = os.path.join(out_dir, n)
        if n.endswith(".png"):
            w, h = png_size(p)
            rows.append("| %s | %d x %d px |" % (n, w, h))
        else:
            rows.append("| %s | %d bytes |" % (n, os.path.getsize(p)))
    with open(readme, "w", encoding="utf-8") as fh:
        fh.write(README_HEAD + "\n".join(rows) + "\n")
