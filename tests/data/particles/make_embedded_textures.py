#!/usr/bin/env python3
"""Writes the particle files with embedded pictures: an 8x4 PNG, gzip- or zlib-compressed,
base64-encoded. Run from anywhere; the output is committed so tests need no script."""
import base64
import gzip
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
WIDTH, HEIGHT = 8, 4


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def small_png():
    # Left half opaque orange, right half half-transparent white.
    rows = b""
    for _ in range(HEIGHT):
        row = b"\x00"
        for x in range(WIDTH):
            row += bytes((255, 128, 0, 255)) if x < WIDTH // 2 else bytes((255, 255, 255, 128))
        rows += row
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def wrapped(text, width=64):
    return "\n".join(text[i:i + width] for i in range(0, len(text), width))


TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//BooBoo//DTD PLIST 1.0//EN" "plist.dtd">
<!-- {comment} -->
<plist version="1.0">
<dict>
    <key>maxParticles</key><integer>10</integer>
    <key>particleLifespan</key><real>1</real>
    <key>textureFileName</key><string>no_such_picture.png</string>
    <key>textureImageData</key>
    <string>
{data}
    </string>
</dict>
</plist>
"""


def write(name, packed, comment):
    data = wrapped(base64.b64encode(packed).decode("ascii"))
    (HERE / name).write_text(TEMPLATE.format(comment=comment, data=data))


png = small_png()
write("embedded_texture.plist", gzip.compress(png, mtime=0),
      "8x4 PNG, gzip, base64; the embedded picture wins over the file name")
write("embedded_texture_zlib.plist", zlib.compress(png),
      "8x4 PNG, zlib, base64; the embedded picture wins over the file name")
