#!/usr/bin/env python3
"""booboo-null plays every game script under tests/scripts as the headless runner does: the same
exit status, standard error and event lines, line for line, and dumps that differ only in the
renderer's figures (the null backend draws nothing). Each treatment case is played after every
phase script (treatment/to_*.script) as well as alone; a few runs add host and drawing options.
    tests/null/same_as_headless.py BOOBOO BOOBOO_NULL SCRIPTS_DIR"""
import json
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

# The showcase program's script is not the game's.
NOT_THE_GAME = {"showcase.script"}
# Runs with options besides the script: the host's answers, and every frame drawn.
EXTRA_RUNS = [
    ("menus/leg_tap.script", ["--host-view-scale", "--host-missing", "ShowRewardAd"]),
    ("visit/finger1.script", ["--draw-frames"]),
    ("menus/main_flow.script", ["--window", "1024x768", "--seed", "7", "--fps", "30"]),
]


def play(program, args, script, headless):
    """A script file is given by its name; a phase and its case are sent on standard input."""
    given = ["--script", str(script)] if isinstance(script, Path) else ["--script", "-"]
    text = None if isinstance(script, Path) else script
    command = [program] + (["--headless"] if headless else []) + args + given
    done = subprocess.run(command, input=text, capture_output=True, timeout=240)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def without_renderer(line):
    dump = json.loads(line)
    dump.pop("renderer", None)
    return dump


def differences(name, headless, null):
    status, out, err = headless
    null_status, null_out, null_err = null
    found = []
    if status != null_status:
        found.append(f"exit status {null_status}, the headless runner's {status}")
    # The program's own name starts its error lines.
    if null_err.replace("booboo-null:", "booboo:") != err:
        found.append(f"standard error {null_err!r}, the headless runner's {err!r}")
    lines, null_lines = out.splitlines(), null_out.splitlines()
    if len(lines) != len(null_lines):
        found.append(f"{len(null_lines)} lines, the headless runner's {len(lines)}")
    for number, (line, null_line) in enumerate(zip(lines, null_lines), 1):
        if line.startswith("{") and null_line.startswith("{"):
            same = without_renderer(line) == without_renderer(null_line)
        else:
            same = line == null_line
        if not same:
            found.append(f"line {number}: {null_line[:200]!r}, the headless runner's {line[:200]!r}")
            break
    return [f"{name}: {what}" for what in found]


def main():
    booboo, null, scripts = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    game = sorted(p for p in scripts.rglob("*.script") if p.name not in NOT_THE_GAME)
    phases = [p for p in game if p.parent.name == "treatment" and p.name.startswith("to_")]
    runs = [(str(p.relative_to(scripts)), [], p) for p in game]
    for case in game:
        if case.parent.name == "treatment" and case not in phases:
            for phase in phases:
                runs.append((f"{phase.name} + {case.name}", [], phase.read_bytes() + case.read_bytes()))
    for name, args in EXTRA_RUNS:
        runs.append((f"{name} {' '.join(args)}", args, scripts / name))

    def compare(run):
        name, args, text = run
        return differences(name, play(booboo, args, text, True), play(null, args, text, False))

    with ThreadPoolExecutor(max_workers=4) as pool:
        problems = [line for found in pool.map(compare, runs) for line in found]
    for line in problems:
        print(line)
    print(f"{len(runs)} runs, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
