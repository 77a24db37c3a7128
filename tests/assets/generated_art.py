#!/usr/bin/env python3
"""Holds every file the asset generator makes (the packaged pictures, pages, sounds and particle
files in assets/game/, the tools' working parts in assets/masks/) against the digests the art was
approved with, in tests/data/generated-art.sha256. The generator is deterministic, so a drawing,
a sound or the page packing that changes anything a child sees or hears changes a digest here; and
the list is the approved art, not what the generator or integrity.txt says is there, so a file
the generator stops making, or a new one, is a difference too.

    python3 tests/assets/generated_art.py            # compare (a ctest)
    python3 tests/assets/generated_art.py --update   # take the art as it is now, after changing it on purpose
"""
import hashlib
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
FOLDERS = ("assets/game", "assets/masks")
# Written from the others, and checked by the game's own tests.
LEFT_OUT = {"assets/game/integrity.txt"}
APPROVED = ROOT / "tests" / "data" / "generated-art.sha256"


def digests():
    found = {}
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).iterdir()):
            name = "%s/%s" % (folder, path.name)
            if path.is_file() and not path.name.startswith(".") and name not in LEFT_OUT:
                found[name] = hashlib.sha256(path.read_bytes()).hexdigest()
    return found


def main(argv):
    found = digests()
    if argv[1:] == ["--update"]:
        APPROVED.write_text("".join("%s  %s\n" % (d, n) for n, d in sorted(found.items())))
        print("%d files approved in %s" % (len(found), APPROVED))
        return 0
    approved = {}
    for line in APPROVED.read_text().splitlines():
        digest, name = line.split("  ", 1)
        approved[name] = digest
    problems = []
    for name in sorted(set(approved) | set(found)):
        if name not in found:
            problems.append("%s: missing (the generator no longer makes it)" % name)
        elif name not in approved:
            problems.append("%s: not in the approved art" % name)
        elif found[name] != approved[name]:
            problems.append("%s: differs from the approved art" % name)
    for line in problems:
        print(line)
    if problems:
        print("%d of %d files differ; if the art changed on purpose: python3 %s --update"
              % (len(problems), len(approved), Path(__file__).relative_to(ROOT)))
        return 1
    print("%d files as approved" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
