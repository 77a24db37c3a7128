#!/usr/bin/env python3
"""Damages each packaged file in turn and plays the tour with it, under the sanitizers.

Every file of the asset folder is, one run at a time, in a scratch copy of the folder (links to
the real files, the damaged one written out); the folder's integrity.txt (and, for the generated
folder, the generator's assets/manifest.txt) must name exactly those files, or the run fails
before it starts:
  removed        gone from the folder
  garbage        as many random bytes, the list kept (only the checksum can tell)
  cut-half       its first half
  cut-few        its first few bytes
  other-format   a TGA or BMP under a picture's name, a PNG under any other
The last three go without the list, so that the decoder meets the bytes; but the headless
runner plays sounds by name without decoding them, so a sound keeps the list and its size must
tell. Each run must exit as the clean run does, print no sanitizer report, and print exactly one
warning line, naming the damaged file. The files the game never reads (NOT_READ) must stay
silent when removed, and are not damaged further; so must the pictures drawn from a texture page
(pages.txt), which the game reads from their own files only when their page is damaged.

The two lists are damaged the ways a reader of their own must tell, without the list of packaged
files to catch it: the page index with only its header, cut at a line break, a place of 2^31 - 1
(a sum that wraps an int), a page larger than its picture, every line bad (one warning, not one
per line); the list of packaged files with only its header, cut at a line break, cut inside a
line, or without its end line.

Run it with the environment tools/test.sh sets for the sanitizer tests.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "assets" / "src"))
import pages  # noqa: E402  the texture page index
INTEGRITY = "integrity.txt"
PAGES = "pages.txt"
HEADER = "# booboo-clinic packaged files 1"
DECODED_HEADLESS = (".png", ".ttf", ".plist")
# Packaged, but read by nothing the tour can reach.
NOT_READ = {
    "Comfortaa-OFL.txt": "the font's licence, shipped for people to read",
    "PhaseCompleteParticle.plist": "the phase-complete burst, which no scene shows",
    "View Complete Particle.mp3": "the phase-complete burst's sound",
}
WARNING = re.compile(r"^\[[0-9.]+\] warning: (.*)$", re.M)
SANITIZER = re.compile(r"Sanitizer|runtime error:")
# A run that needs more than this is taken as a decoder that believed a header.
RSS_LIMIT_MB = 1024


def tiny_tga():
    # 57 bytes whose header claims 8224 x 65280 pixels.
    header = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x20, 0x00, 0xFF, 32, 8])
    return header + bytes(range(39))


def tiny_bmp():
    # One red pixel, 24 bits.
    pixels = bytes([0, 0, 255, 0])
    info = (40).to_bytes(4, "little") + (1).to_bytes(4, "little") + (1).to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24)
    size = 14 + len(info) + len(pixels)
    return b"BM" + size.to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") + info + pixels


@dataclass
class Case:
    name: str  # the packaged file
    way: str
    data: bytes | None  # None: removed
    listed: bool  # the folder has the integrity list (else nothing in it is checked)


def listed_files(assets):
    """The names integrity.txt gives, in its order."""
    lines = (assets / INTEGRITY).read_text().splitlines()
    if not lines or lines[0] != HEADER:
        sys.exit(f"{assets / INTEGRITY}:1: not a list of packaged files")
    if len(lines) < 2 or not lines[-1].startswith("# end: "):
        sys.exit(f"{assets / INTEGRITY}: cut short, no end line")
    names = []
    for number, line in enumerate(lines[1:-1], start=2):
        fields = line.split(" ", 2)
        if len(fields) != 3:
            sys.exit(f"{assets / INTEGRITY}:{number}: expected 'SHA256 SIZE NAME'")
        names.append(fields[2])
    return names


def packaged_files(assets):
    """The files to damage: the folder's own contents, not the list under test, which must name
    the same files, as must the generator's manifest for the generated folder. A file left out
    of a list is a fault here, never one case fewer."""
    entries = sorted(assets.iterdir())
    folders = [e.name for e in entries if e.is_dir()]
    if folders:
        sys.exit(f"{assets}: holds folders, but the game's files are packaged flat: {', '.join(folders)}")
    names = [e.name for e in entries if e.name != INTEGRITY]
    lists = {f"{assets / INTEGRITY}": listed_files(assets)}
    manifest = ROOT / "assets" / "manifest.txt"
    if assets.resolve() == (ROOT / "assets" / "game").resolve():
        lists[str(manifest)] = [n for n in manifest.read_text().splitlines() if n and n != INTEGRITY]
    for where, listed in lists.items():
        unlisted = sorted(set(names) - set(listed))
        absent = sorted(set(listed) - set(names))
        if unlisted or absent or len(listed) != len(set(listed)):
            sys.exit(f"{where} does not name the files of {assets}: not listed {unlisted}, "
                     f"listed but absent {absent}, {len(listed) - len(set(listed))} named twice")
    return names


def paged_pictures(assets):
    """The pictures drawn from a texture page: read from their own files only when the page
    cannot be, so the tour leaves them alone (damaging a page covers their way back)."""
    index = assets / PAGES
    if not index.exists():
        return {}
    return {name: f"drawn from {page}" for name, page in pages.listed_pictures(index.read_text()).items()}


def damaged_cases(name, original, index, picture_bytes):
    decoded = name.endswith(DECODED_HEADLESS)
    if name.endswith(".png"):
        other = tiny_tga() if index % 2 == 0 else tiny_bmp()
    else:
        other = picture_bytes
    rng = random.Random(name)
    return [
        Case(name, "garbage", bytes(rng.getrandbits(8) for _ in original), True),
        Case(name, "cut-half", original[: len(original) // 2], not decoded),
        Case(name, "cut-few", original[:7], not decoded),
        Case(name, "other-format", other, not decoded),
    ]


def cut_at_line(text, fraction=0.5):
    lines = text.splitlines(keepends=True)
    return "".join(lines[: max(1, int(len(lines) * fraction))])


def index_cases(assets):
    """The page index as hostile input: each must be one warning naming it, and the pictures
    then drawn from their own files."""
    text = (assets / PAGES).read_text()
    lines = text.splitlines()
    first_picture = next(i for i, l in enumerate(lines[1:], 1)
                         if not l.startswith(("page ", "part ", "#")))
    huge = lines[:]
    fields = huge[first_picture].split(" ")
    fields[1] = "2147483647"
    huge[first_picture] = " ".join(fields)
    larger = lines[:]
    first_page = next(i for i, l in enumerate(lines) if l.startswith("page "))
    page, file, width, height = larger[first_page].split(" ")
    larger[first_page] = f"{page} {file} {int(width) + 16} {height}"
    every_bad = [l.replace(" alpha ", " shiny ").replace(" opaque ", " shiny ") for l in lines]
    ways = {
        "header-only": lines[0] + "\n",
        "cut-at-line": cut_at_line(text),
        "place-past-2^31": "\n".join(huge) + "\n",
        "page-larger-than-its-picture": "\n".join(larger) + "\n",
        "every-line-bad": "\n".join(every_bad) + "\n",
    }
    return [Case(PAGES, way, data.encode(), False) for way, data in ways.items()]


def integrity_cases(assets):
    """The list of packaged files cut or emptied: damaged, one warning naming it, not a shorter
    list that checks less."""
    text = (assets / INTEGRITY).read_text()
    lines = text.splitlines(keepends=True)
    ways = {
        "header-only": lines[0],
        "cut-at-line": cut_at_line(text),
        "cut-in-line": cut_at_line(text)[:-20],
        "without-end-line": "".join(lines[:-1]),
    }
    return [Case(INTEGRITY, way, data.encode(), False) for way, data in ways.items()]


def scratch_folder(case, assets, work):
    folder = Path(tempfile.mkdtemp(prefix="case-", dir=work))
    for entry in assets.iterdir():
        if entry.name not in (case.name, INTEGRITY):
            (folder / entry.name).symlink_to(entry.resolve())
    if case.data is not None:
        (folder / case.name).write_bytes(case.data)
    if case.listed:
        (folder / INTEGRITY).symlink_to((assets / INTEGRITY).resolve())
    return folder


def run_game(binary, script, assets_dir, timeout):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(
        part for part in [env.get("ASAN_OPTIONS", ""), f"hard_rss_limit_mb={RSS_LIMIT_MB}"] if part
    )
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    try:
        done = subprocess.run(
            [binary, "--headless", "--assets", str(assets_dir), "--script", str(script)],
            capture_output=True, text=True, errors="replace", env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", f"still running after {timeout} s"
    return done.returncode, done.stdout, done.stderr


def judge(case, clean_status, status, stdout, stderr, not_read):
    """What is wrong with a run, or "" when it held."""
    if status is None:
        return stderr
    if SANITIZER.search(stderr):
        report = next(line for line in stderr.splitlines() if SANITIZER.search(line))
        return f"sanitizer report: {report.strip()}"
    if status != clean_status:
        last = stderr.strip().splitlines()[-1:] or [""]
        return f"exit status {status}, clean run {clean_status}: {last[0]}"
    warnings = WARNING.findall(stdout)
    if case.name in not_read:
        return f"read after all, take it off NOT_READ: {warnings[:1]}" if warnings else ""
    if len(warnings) != 1 or case.name not in warnings[0]:
        return f"{len(warnings)} warnings, wanted one naming it: {warnings[:3]}"
    return ""


def play(case, args, assets, work, clean_status, not_read):
    folder = scratch_folder(case, assets, work)
    try:
        status, stdout, stderr = run_game(args.binary, args.script, folder, args.timeout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return case, judge(case, clean_status, status, stdout, stderr, not_read)


def play_all(cases, args, assets, work, clean_status, not_read):
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(play, c, args, assets, work, clean_status, not_read)
                   for c in cases]
        return [f.result() for f in futures]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=str(ROOT / "build/sanitize/booboo"))
    parser.add_argument("--assets", default=str(ROOT / "assets/game"))
    parser.add_argument("--script", default=str(ROOT / "tests/abuse/tour.script"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--timeout", type=int, default=300, help="seconds a run may take")
    parser.add_argument("--only", help="damage only the packaged files whose names contain this")
    args = parser.parse_args()
    assets = Path(args.assets)
    packaged = packaged_files(assets)
    names = [n for n in packaged if not args.only or args.only in n]
    if not names:
        sys.exit(f"{assets / INTEGRITY}: no packaged file to damage")

    not_read = dict(NOT_READ, **paged_pictures(assets))
    with tempfile.TemporaryDirectory(prefix="booboo-abuse-") as work:
        clean_status, stdout, stderr = run_game(args.binary, args.script, assets, args.timeout)
        if clean_status is None or SANITIZER.search(stderr) or WARNING.search(stdout):
            sys.exit(f"abuse: the clean run did not hold (status {clean_status}):\n"
                     f"{stderr}{stdout[-2000:]}")

        picture = (assets / next(n for n in packaged if n.endswith(".png"))).read_bytes()
        cases = [Case(n, "removed", None, True) for n in names]
        cases += [c for i, n in enumerate(names) if n not in not_read
                  for c in damaged_cases(n, (assets / n).read_bytes(), i, picture)]
        cases += [c for c in index_cases(assets) + integrity_cases(assets)
                  if not args.only or args.only in c.name]
        results = play_all(cases, args, assets, work, clean_status, not_read)

    failed = [(c, p) for c, p in results if p]
    for case, problem in failed:
        print(f"FAIL {case.name} {case.way}: {problem}")
    for name, why in NOT_READ.items():
        if name in names:
            print(f"abuse: {name} only removed: not read by the game ({why})")
    paged = sum(1 for n in names if n in not_read and n not in NOT_READ)
    if paged:
        print(f"abuse: {paged} pictures only removed: drawn from their texture pages")
    print(f"abuse: {len(names)} files, {len(results)} damaged runs")
    print(f"abuse: {len(results) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
