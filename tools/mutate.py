#!/usr/bin/env python3
"""Plants each fault of a list in turn in a scratch copy of the tree, builds it and runs the
release test suite against it, and reports which faults the suite caught and which survived.

    tools/mutate.py [--list tools/mutations.txt] [--scratch build/mutate] [--only 1,5,9]
                    [--exclude REGEX]   # leave those tests out (ctest -E), e.g. ScreenshotTour
    tools/mutate.py --check        # only checks that every entry applies

The scratch copy (SCRATCH/src) and its one build (SCRATCH/build) are reused from run to run:
only the files that changed are copied again, so each fault costs an incremental build. The
suite first runs unchanged and must pass. A fault whose build fails counts as neither. This is
a tool for judging the tests, not a gate: it always exits 0 unless the list or the tree is bad.
"""
import argparse
import os
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


@dataclass
class Fault:
    line: int  # where the entry starts in the list
    what: str
    file: str
    find: str
    put: str


def parse_list(path):
    """Entries of '# what', 'FILE', '- find', '+ put', apart by blank lines."""
    faults, block, start = [], [], 0
    lines = path.read_text().splitlines() + [""]
    for number, raw in enumerate(lines, 1):
        if raw.strip():
            if not block:
                start = number
            block.append(raw)
            continue
        if not block:
            continue
        body = [l for l in block if not l.startswith("#")]
        what = " ".join(l[1:].strip() for l in block if l.startswith("#"))
        block = []
        if not body:
            continue  # a comment on its own
        if len(body) != 3 or not body[1].startswith("- ") or not body[2].startswith("+ "):
            sys.exit(f"{path}:{start}: an entry is FILE, '- TEXT', '+ TEXT'")
        unescape = lambda s: s[2:].replace("\\n", "\n")
        faults.append(Fault(start, what, body[0].strip(), unescape(body[1]), unescape(body[2])))
    return faults


def check(faults, tree, list_path):
    """Every find text must stand exactly once in its file; returns the problems."""
    problems = []
    for f in faults:
        target = tree / f.file
        if not target.is_file():
            problems.append(f"{list_path}:{f.line}: no file {f.file}")
            continue
        count = target.read_text().count(f.find)
        if count != 1:
            problems.append(f"{list_path}:{f.line}: the text stands {count} times in {f.file}")
    return problems


def tracked_files():
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                         check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p and (ROOT / p).is_file()
            and not (ROOT / p).is_symlink()]


def sync_tree(src):
    """Copies the tree's files into src where they differ, keeping the others' times."""
    for rel in tracked_files():
        data = (ROOT / rel).read_bytes()
        dest = src / rel
        if dest.is_file() and dest.read_bytes() == data:
            continue
        dest.parent.mkdir(parents=True, exist_ok=True)
        dest.write_bytes(data)
        os.chmod(dest, (ROOT / rel).stat().st_mode)


def run(cmd, log, timeout=None):
    with open(log, "w") as out:
        try:
            return subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return -1


def failed_tests(log):
    names = []
    for line in Path(log).read_text(errors="replace").splitlines():
        if (line.strip()[:1].isdigit() and " - " in line
                and ("(Failed" in line or "(Timeout" in line or "(SEGFAULT" in line)):
            names.append(line.split(" - ", 1)[1].split(" (")[0].strip())
    return names


def build_and_test(build, jobs, logs, tag, exclude):
    if run(["ninja", "-C", str(build), f"-j{jobs}"], logs / f"{tag}.build.log") != 0:
        return None
    log = logs / f"{tag}.test.log"
    code = run(["ctest", "--test-dir", str(build), f"-j{jobs}", "--timeout", "120",
                "--stop-on-failure"] + (["-E", exclude] if exclude else []), log, timeout=900)
    return [] if code == 0 else (failed_tests(log) or ["(the suite failed)"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", type=Path, default=ROOT / "tools" / "mutations.txt")
    parser.add_argument("--scratch", type=Path, default=ROOT / "build" / "mutate")
    parser.add_argument("--only", help="comma-separated entry numbers, from 1")
    parser.add_argument("--jobs", type=int, default=5)
    parser.add_argument("--exclude", help="a ctest -E pattern of tests to leave out")
    parser.add_argument("--check", action="store_true", help="only check the list")
    args = parser.parse_args()

    faults = parse_list(args.list)
    problems = check(faults, ROOT, args.list)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    if args.check:
        print(f"{len(faults)} faults, each applies once")
        return 0
    chosen = range(1, len(faults) + 1)
    if args.only:
        chosen = [int(n) for n in args.only.split(",")]

    src, build, logs = args.scratch / "src", args.scratch / "build", args.scratch / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    sync_tree(src)
    if not (build / "build.ninja").exists():
        if run(["cmake", "-S", str(src), "-B", str(build), "-G", "Ninja",
                "-DCMAKE_BUILD_TYPE=Release", "-DBOOBOO_BENCH=OFF"], logs / "configure.log"):
            sys.exit(f"configuring the scratch build failed: {logs / 'configure.log'}")
    baseline = build_and_test(build, args.jobs, logs, "baseline", args.exclude)
    if baseline != []:
        sys.exit(f"the unchanged tree does not pass: {baseline} (logs in {logs})")

    caught = survived = unbuilt = 0
    started = time.monotonic()
    for n in chosen:
        f = faults[n - 1]
        target = src / f.file
        original = target.read_text()
        target.write_text(original.replace(f.find, f.put, 1))
        try:
            failures = build_and_test(build, args.jobs, logs, f"fault{n:02d}", args.exclude)
        finally:
            target.write_text(original)
        if failures is None:
            unbuilt += 1
            verdict = "did not build"
        elif failures:
            caught += 1
            verdict = "caught by " + ", ".join(failures[:3])
        else:
            survived += 1
            verdict = "SURVIVED"
        print(f"{n:2d} {f.file}: {f.what}: {verdict}", flush=True)
    minutes = (time.monotonic() - started) / 60
    print(f"caught {caught}, survived {survived}, did not build {unbuilt}, "
          f"of {len(chosen)} ({minutes:.1f} min; logs in {logs})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
