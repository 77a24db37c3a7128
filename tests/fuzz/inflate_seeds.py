#!/usr/bin/env python3
"""Writes the inflater's seed streams into a folder: each framing (zlib, gzip with and without
its optional fields) around each kind of deflate block (stored, fixed and dynamic codes, long
matches), plus the embedded pictures of the particle files in tests/data.
    tests/fuzz/inflate_seeds.py OUT_DIR"""
import base64
import re
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def deflate(data, level, strategy=zlib.Z_DEFAULT_STRATEGY, wbits=-15):
    packer = zlib.compressobj(level, zlib.DEFLATED, wbits, 8, strategy)
    return packer.compress(data) + packer.flush()


def gzip_member(data, flags):
    """A gzip member with the optional header fields that `flags` names (extra, name, comment,
    header CRC), which stb never sees: the framing is read by the engine."""
    header = bytearray(b"\x1f\x8b\x08")
    header.append(flags)
    header += b"\x00\x00\x00\x00\x00\x03"
    if flags & 4:
        header += struct.pack("<H", 4) + b"ab\x00\x00"
    if flags & 8:
        header += b"sprite.png\x00"
    if flags & 16:
        header += b"made for the fuzzer\x00"
    if flags & 2:
        header += struct.pack("<H", zlib.crc32(bytes(header)) & 0xFFFF)
    trailer = struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)
    return bytes(header) + deflate(data, 9) + trailer


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    contents = {
        "empty": b"",
        "text": b"a child taps the plaster, the plaster sticks " * 8,
        "runs": b"\x00" * 3000 + b"\xff" * 300,
        "noise": bytes((i * 2654435761 >> 13) & 0xFF for i in range(700)),
    }
    seeds = {}
    for name, data in contents.items():
        seeds[f"{name}.zlib"] = zlib.compress(data, 9)
        seeds[f"{name}-stored.zlib"] = zlib.compress(data, 0)
        seeds[f"{name}-fixed.zlib"] = (
            b"\x78\x01" + deflate(data, 1, zlib.Z_FIXED) + struct.pack(">I", zlib.adler32(data)))
        seeds[f"{name}-huffman.zlib"] = (
            b"\x78\x01" + deflate(data, 6, zlib.Z_HUFFMAN_ONLY) + struct.pack(">I", zlib.adler32(data)))
        seeds[f"{name}.gz"] = gzip_member(data, 0)
    seeds["text-all-fields.gz"] = gzip_member(contents["text"], 4 | 8 | 16 | 2)
    for plist in sorted((ROOT / "tests/data/particles").glob("*.plist")):
        found = re.search(r"<key>textureImageData</key>\s*<string>([^<]*)</string>", plist.read_text())
        if found:
            seeds[f"{plist.stem}.embedded"] = base64.b64decode(found.group(1) + "==")
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
