#!/usr/bin/env python3
"""Plants faults in scratch copies of the tree, rebuilds each copy and runs the tests that can see
the fault, and reports which faults the tests caught and which survived.

    tools/mutate.py [--list tools/mutations.txt] [--only 1,5,9]   # the hand-written faults
    tools/mutate.py --sample 150 --seed 1                         # faults made from the source
    tools/mutate.py --check                                       # only checks the list applies
    tools/mutate.py --faults [--seed 1 --sample 150]              # prints the faults, runs none
      common: [--jobs 4] [--test-jobs 2] [--scratch build/mutate] [--report FILE]
              [--budget 300] [--web-budget 900] [--exclude REGEX] [--files REGEX]

Made faults. The generator reads the C++ of engine/, scenekit/, menus/, treatment/, popups/ and
app/, the browser platform (engine/platform/web), the JavaScript of web/ and of the browser
platform (its sound library), and the Python of assets/src/ and web/make_site.py, and makes one
fault per site of each operator: a relational operator swapped (< <=, > >=, == !=), arithmetic
swapped (+ -, * /, and their compound assignments), && || (and/or) swapped, a number changed (+1,
-1, x2, 0 or 1: one of them per number, picked by a hash of the site so the set of faults does not
depend on the seed), a call statement deleted, an early return put at the top of a void (or bool)
function, a condition negated, a default argument changed. Comments, strings, preprocessor and
static_assert lines, imports and the lines of log and format calls are left alone.
assets/src/sheet.py is left out: it draws only the contact sheet and the README for people, which
nothing reads.

Which tests see a fault: C++ that the native build compiles gets an incremental ninja build and the
native ctest suite (--stop-on-failure; the long abuse and fuzz runs are not part of it). The
browser platform's C++, web/*.js and web/make_site.py get the web build and the browser suite in
Chromium only: first the tests named for that file in WEB_TESTS and WEB_COMMON, which see most such
faults within a minute, and when those pass, the whole suite (a fault is judged by every test that
could see it, not only by the ones someone thought of; --web-budget seconds). An assets/src module
regenerates the parts of assets/game it feeds (ASSET_PARTS), then runs the native suite, which
reads them (the app icons go to the browser tests instead). C++ files that no build here compiles
(Android) are left out.

--sample N --seed S picks N faults reproducibly, stratified by kind of file: native C++ gets 70 %
of N, the browser side (its C++, JavaScript and site script) 15 %, the asset Python 15 % (about
their shares of the code's lines; KIND_SHARE), and within a kind the faults are drawn uniformly
with random.Random(S), so the operators come in the proportions the code has them.

Faults run --jobs at a time, each in its own slot: SCRATCH/slotK/src is a copy of the tree kept
in step with it (only changed files are copied), with its own native build (and web build, made
when a browser fault first needs it) reused from fault to fault and run to run; ccache, shared by
the slots, makes a fresh slot's first build and the rebuild after a header's fault cheap. The
unchanged tree must pass first (in slot 0). Each fault has --budget seconds for its build and
again for its tests; a test that hangs past ctest's own time limit fails. A failed test counts
only when it fails again alone, with a longer limit: on a busy machine a slow test can time out,
and that says nothing of the fault.
A fault that does not build counts as neither caught nor survived, and so does one whose tests ran
out of the budget without a failure ("out of time").

Equivalent faults, which no test could tell apart from the original, are listed in
tools/mutations-equivalent.txt, one a line: the fault's key, its file and operator, and why. The
key is a hash of the file, the operator, the line and the line as changed (and which of equal
lines it is), so it survives edits elsewhere in the file. Listed faults are not run.

The report (markdown, SCRATCH/report-seedS.md or --report, and a summary on stdout; each seed's
as soon as its last fault is judged) gives the counts, the share caught of the built faults that are not equivalent, the wall time, and every
survivor grouped by file and operator with its key and diff. This is a tool for judging the
tests, not a gate: it exits 0 unless the list, the tree or the baseline is bad. A run stopped
early still gets its reports: --from-log LOG (with the same --sample and --seed, on the same
tree) reads the verdicts it printed and counts the rest as not run.
"""
import argparse
import difflib
import hashlib
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from collections import defaultdict
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
EQUIVALENT = ROOT / "tools" / "mutations-equivalent.txt"

CPP_DIRS = ("engine/", "scenekit/", "menus/", "treatment/", "popups/", "app/")
WEB_CPP = "engine/platform/web/"

# The browser tests that look at each browser-side file (substrings of test names, as run.mjs
# takes them). Chosen to cover what the file does in a minute or two of Chromium.
WEB_COMMON = ["(test mode) dumps into a file", "live mouse"]
WEB_TESTS = {
    "web/page.js": ["live touch", "live reload", "live back twice", "live hidden",
                    "problem: the data file missing", "problem: WebGL switched off",
                    "problem: a full storage", "record: a live", "storage: a settings file of garbage",
                    "page rules:", "page storage:"],
    "web/sw.js.in": ["live offline", "update: the address without its slash",
                     "update: the page file failing", "offline worker:"],
    "web/make_site.py": ["live offline", "size", "icons", "problem: the data file cut",
                         "problem: the code file cut", "update: the page file failing",
                         "site script:"],
    "assets/src/icons.py": ["icons", "live offline"],
    "engine/platform/web/WebStorage": ["platform:", "storage: a settings file of garbage",
                                       "storage: a link", "live reload", "problem: a full storage",
                                       "problem: IndexedDB that answers late"],
    "engine/platform/web/audio.js": ["audio library:", "live sound", "live hidden"],
    "engine/platform/web/WebAudio": ["platform:", "live sound", "live hidden"],
    "engine/platform/web/WebCanvas": ["platform:", "context lost and restored: a treatment phase",
                                      "context lost for good", "live layout: turned",
                                      "screen test mode"],
    "engine/platform/web/WebInput": ["platform:", "keys the game", "live touch",
                                     "live a mouse drag", "record: fingers"],
    "engine/platform/web/WebRecording": ["platform:", "record:"],
    "engine/platform/web/WebPage": ["platform:", "live back twice", "live hidden",
                                    "problem: WebGL switched off", "(test mode) a malformed",
                                    "(test mode) quit"],
    "engine/platform/web/WebMain": ["platform:", "live back twice", "(test mode) seed, frame rate",
                                    "context lost and restored: live", "problem: WebGL switched off"],
}
# The native tests that take most of the suite's time run only when the rest has passed, so a
# caught fault seldom waits for them.
HEAVY_TESTS = "RenderBudget|RecordReplay|PagesPicture|MonkeyReplay|MonkeyTest|NullBackend|FrameBudget"

# What each asset module feeds (python3 assets/generate.py PARTS), and who reads it.
ASSET_PARTS = {
    "artlib.py": ["pictures"], "hand.py": ["pictures"], "pictures.py": ["pictures"],
    "pics_hand.py": ["pictures"], "pics_menus.py": ["pictures"], "pics_popups.py": ["pictures"],
    "pics_tools.py": ["pictures"], "pages.py": ["pages"], "sounds.py": ["sounds"],
    "particles.py": ["pictures", "particles"], "icons.py": ["web"],
}

# The share of a sample each kind of file gets. By number of sites the asset Python would take a
# third (every coordinate of every drawing is a number), and a browser fault costs a minute of
# Chromium; these shares follow roughly the lines of code of each kind instead.
KIND_SHARE = {"native": 0.7, "web": 0.15, "assets": 0.15}

OPERATORS = ["relational", "arithmetic", "boolean", "constant", "call deleted", "early return",
             "negated", "default argument"]


@dataclass
class Fault:
    what: str
    file: str
    line: int = 0  # 1-based line of a made fault; 0 for a listed one
    op: str = "listed"
    before: str = ""  # the line (made) or the text to find (listed)
    after: str = ""  # what replaces it; may hold several lines
    key: str = ""
    number: int = 0
    verdict: str = ""
    detail: str = ""
    seconds: float = 0.0

    @property
    def kind(self):
        if self.file.startswith(WEB_CPP) or self.file.startswith("web/") \
                or self.file == "assets/src/icons.py":
            return "web"
        if self.file.startswith("assets/"):
            return "assets"
        return "native"

    def apply(self, text):
        if self.op == "listed":
            return text.replace(self.before, self.after, 1)
        lines = text.split("\n")
        if lines[self.line - 1] != self.before:
            raise RuntimeError(f"{self.file}:{self.line} is no longer the line the fault was made from")
        lines[self.line - 1] = self.after
        return "\n".join(lines)

    def diff(self):
        if self.op == "listed":
            a, b = self.before.split("\n"), self.after.split("\n")
        else:
            a, b = [self.before], self.after.split("\n")
        head = f"--- {self.file}:{self.line}" if self.line else f"--- {self.file}"
        body = [l for l in difflib.unified_diff(a, b, lineterm="", n=0 if len(b) == 1 else 1)][2:]
        return "\n".join([head] + body)


# ---------------------------------------------------------------- the hand-written list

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
        faults.append(Fault(what, body[0].strip(), 0, "listed", unescape(body[1]), unescape(body[2]),
                            key=f"list:{start}"))
    return faults


def check(faults, tree, list_path):
    """Every find text must stand exactly once in its file; returns the problems."""
    problems = []
    for f in faults:
        target = tree / f.file
        if not target.is_file():
            problems.append(f"{list_path}: no file {f.file} ({f.key})")
            continue
        count = target.read_text().count(f.before)
        if count != 1:
            problems.append(f"{list_path}: {f.key}: the text stands {count} times in {f.file}")
    return problems


# ---------------------------------------------------------------- made faults

# What opens a text that may run over lines (a long string, a block comment), and what ends it.
LONG_OPENERS = {True: {'"""': '"""', "'''": "'''"}, False: {"/*": "*/", "`": "`", 'R"(': ')"'}}


def mask_code(lines, python):
    """Each line with comments and string literals blanked out (same length), so operators are
    looked for only in code. Keeps state across lines for block comments and long strings."""
    out, state = [], None  # None, '*/', or a closing quote ('"""', "'''", '`')
    for line in lines:
        chars, i, n = list(line), 0, len(line)

        def blank(a, b):
            for k in range(a, min(b, n)):
                chars[k] = " "

        while i < n:
            if state:
                end = line.find(state, i)
                if end < 0:
                    blank(i, n)
                    i = n
                    break
                blank(i, end + len(state))
                i, state = end + len(state), None
                continue
            c = line[i]
            if line.startswith("#" if python else "//", i):
                blank(i, n)
                break
            opener = next((o for o in LONG_OPENERS[python] if line.startswith(o, i)), None)
            if opener:
                state = LONG_OPENERS[python][opener]
                blank(i, i + len(opener))
                i += len(opener)
                continue
            if c in "\"'":
                if not python and c == "'" and i > 0 and line[i - 1].isalnum():
                    i += 1  # a digit separator
                    continue
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                blank(i, j + 1)
                i = j + 1
                continue
            i += 1
        out.append("".join(chars))
    return out


LOG_CALL = re.compile(r"\b(warn\w*|log|format|snprintf|fprintf|printf|printLine\w*|print|"
                      r"console\.\w+|logTouchPoint)\s*\(")
CPP_SKIP = re.compile(r"^\s*(#|static_assert\b|using\b|namespace\b|template\b|extern\b)")
PY_SKIP = re.compile(r"^\s*(import\b|from\b.*\bimport\b|@)")
JS_SKIP = re.compile(r"^\s*(import\b|export\s+\{|'use strict')")
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+\.\d*|\.\d+|\d+)([eE][+-]?\d+)?([fFuUlL]*)(?![\w.])")
KEYWORDS = {"return", "if", "else", "while", "for", "switch", "case", "delete", "throw", "new",
            "co_return", "auto", "const", "constexpr", "static", "await", "yield", "do",
            "typeof", "void", "let", "var", "def", "class", "struct", "raise", "assert", "catch",
            "function", "elif", "with", "del", "not", "lambda", "sizeof", "int", "float", "double",
            "bool", "char", "unsigned", "size_t", "goto", "break", "continue", "try"}


def stable_choice(options, *parts):
    h = int(hashlib.sha1("\0".join(map(str, parts)).encode()).hexdigest(), 16)
    return options[h % len(options)]


def number_variants(text):
    """The changed spellings of a number literal: +1, -1, x2, 0, 1 (those that differ)."""
    lit, exp, suffix = text
    exp, suffix = exp or "", suffix or ""
    if lit.lower().startswith("0x"):
        value, fmt = int(lit, 16), lambda v: hex(v) if v >= 0 else str(v)
    elif "." in lit or exp:
        value = float(lit + exp)
        fmt = lambda v: (repr(float(v)) if not lit.endswith(".") else repr(float(v)))
    else:
        value, fmt = int(lit), str
    cands = [value + 1, value - 1, value * 2, 0, 1]
    seen, out = {value}, []
    for v in cands:
        if v in seen or v < 0:
            continue
        seen.add(v)
        s = fmt(v)
        if suffix and "." not in s and suffix.lower().startswith("f"):
            s += ".0"  # 2f is not C++
        out.append(s + suffix)
    return out


def matching_paren(masked, start):
    depth = 0
    for k in range(start, len(masked)):
        if masked[k] == "(":
            depth += 1
        elif masked[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def top_level_has_assignment(masked):
    depth = 0
    for k, c in enumerate(masked):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "=" and depth == 0:
            before = masked[k - 1] if k else ""
            after = masked[k + 1] if k + 1 < len(masked) else ""
            if before not in "=!<>" and after != "=":
                return True
    return False


def sites_of_line(lang, raw, masked, next_indent):
    """(operator, new text) for each fault this line can take."""
    python, cpp = lang == "py", lang == "cpp"
    out = []
    indent = raw[:len(raw) - len(raw.lstrip())]
    code = masked.strip()

    def splice(a, b, text):
        return raw[:a] + text + raw[b:]

    # relational
    rel = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==",
           "===": "!==", "!==": "==="}
    for m in re.finditer(r"(?<=\s)(===|!==|<=|>=|==|!=|<|>)(?=\s)", masked):
        out.append(("relational", splice(m.start(), m.end(), rel[m.group(1)])))
    # arithmetic
    ar = {"+": "-", "-": "+", "*": "/", "/": "*", "+=": "-=", "-=": "+=", "*=": "/=", "/=": "*="}
    for m in re.finditer(r"(?<=\s)([+\-*/]=?)(?=\s)", masked):
        if m.group(1) == "*" and python:
            pass
        out.append(("arithmetic", splice(m.start(), m.end(), ar[m.group(1)])))
    for m in re.finditer(r"(\+\+|--)", masked):
        if not python:
            out.append(("arithmetic", splice(m.start(), m.end(), "--" if m.group(1) == "++" else "++")))
    # boolean
    pat = r"(?<=\s)(and|or)(?=\s)" if python else r"(?<=\s)(&&|\|\|)(?=\s)"
    swap = {"and": "or", "or": "and", "&&": "||", "||": "&&"}
    for m in re.finditer(pat, masked):
        out.append(("boolean", splice(m.start(), m.end(), swap[m.group(1)])))
    # default arguments (and the numbers that are not)
    default_spans = []
    if (python and code.startswith("def ")) or (not python and "(" in code and not re.match(
            r"(if|for|while|return|switch)\b", code)):
        for m in re.finditer(r"(?<=[\w\s&*>])=\s*(true|false|True|False|-?[\d.]+[fFuU]?)\s*(?=[,)])",
                             masked):
            # only inside a parameter list: an opening parenthesis before it on the line
            if masked[:m.start()].count("(") <= masked[:m.start()].count(")"):
                continue
            value = m.group(1)
            flips = {"true": "false", "false": "true", "True": "False", "False": "True"}
            if value in flips:
                new = flips[value]
            else:
                nm = NUMBER.match(value.lstrip("-"))
                if not nm:
                    continue
                variants = number_variants(nm.groups())
                if not variants:
                    continue
                new = stable_choice(variants, raw, m.start())
            a = m.start(1)
            default_spans.append((a, m.end(1)))
            out.append(("default argument", splice(a, m.end(1), new)))
    # constants
    for m in NUMBER.finditer(masked):
        if any(a <= m.start() < b for a, b in default_spans):
            continue
        if m.start() > 0 and masked[m.start() - 1] in "[" and python:
            pass
        variants = number_variants(m.groups())
        if variants:
            out.append(("constant", splice(m.start(), m.end(), stable_choice(variants, raw, m.start()))))
    # condition negated
    if python:
        m = re.match(r"(\s*)(if|elif|while)\s+(.*):\s*$", masked)
        if m and not code.endswith("else:"):
            a, b = m.start(3), m.end(3)
            out.append(("negated", raw[:a] + "not (" + raw[a:b] + ")" + raw[b:]))
    else:
        for m in re.finditer(r"\b(if|while)\s*\(", masked):
            open_at = m.end() - 1
            close = matching_paren(masked, open_at)
            if close < 0:
                continue
            inner = raw[open_at + 1:close]
            out.append(("negated", raw[:open_at + 1] + "!(" + inner + ")" + raw[close:]))
    # call statement deleted
    if python:
        if re.match(r"[A-Za-z_][\w.\[\]]*\(.*\)$", code) and matching_paren(code, code.index("(")) == len(code) - 1 \
                and code.split("(")[0].split(".")[0] not in KEYWORDS:
            out.append(("call deleted", indent + "pass"))
    else:
        m = re.match(r"(await\s+)?([A-Za-z_][\w:.\->\[\]]*)\(", code)
        if m and code.endswith(");") and m.group(2).split(":")[0].split(".")[0] not in KEYWORDS \
                and matching_paren(code, m.end() - 1) == len(code) - 2 \
                and not top_level_has_assignment(code):
            out.append(("call deleted", indent + ";"))
    # early return at the top of a function
    body_indent = next_indent if next_indent is not None else indent + "    "
    if python:
        if re.match(r"def \w+\(.*\).*:$", code):
            out.append(("early return", raw + "\n" + body_indent + "return"))
    elif cpp:
        m = re.match(r"(?:(?:static|inline|virtual)\s+)*(void|bool)\s+[\w:~]+\(.*\)\s*(const)?\s*"
                     r"(override)?\s*(noexcept)?\s*\{$", code)
        if m and matching_paren(code, code.index("(")) > 0:
            what = "return;" if m.group(1) == "void" else stable_choice(
                ["return false;", "return true;"], raw)
            out.append(("early return", raw + "\n" + body_indent + what))
    else:
        m = re.match(r"(?:async\s+)?(?:function\s+)?(\w+)\s*\(.*\)\s*\{$", code)
        if m and m.group(1) not in KEYWORDS and matching_paren(code, code.index("(")) > 0 \
                and not top_level_has_assignment(code):
            out.append(("early return", raw + "\n" + body_indent + "return;"))
    return [(op, text) for op, text in out if text != raw]


def language(rel):
    if rel.endswith(".py"):
        return "py"
    if rel.endswith(".js") or rel.endswith(".js.in"):
        return "js"
    return "cpp"


def source_files():
    files = []
    for rel in tracked_files():
        if rel.startswith(CPP_DIRS) and rel.endswith((".cpp", ".h")) and "/jni/" not in rel \
                and "/android/" not in rel:
            files.append(rel)
        elif (rel.startswith("web/") and (rel.endswith(".js") or rel.endswith(".js.in")
                                          or rel == "web/make_site.py")) \
                or (rel.startswith("engine/platform/web/") and rel.endswith(".js")):
            files.append(rel)
        elif rel.startswith("assets/src/") and rel.endswith(".py") and rel != "assets/src/sheet.py":
            files.append(rel)
    return sorted(files)


def make_faults(tree, files):
    faults = []
    for rel in files:
        lang = language(rel)
        raw_lines = (tree / rel).read_text().split("\n")
        masked = mask_code(raw_lines, lang == "py")
        seen = defaultdict(int)
        for i, (raw, code) in enumerate(zip(raw_lines, masked)):
            stripped = raw.strip()
            seen[stripped] += 1
            if not code.strip():
                continue
            skip = {"py": PY_SKIP, "js": JS_SKIP, "cpp": CPP_SKIP}[lang]
            if skip.match(raw) or LOG_CALL.search(code):
                continue
            nxt = next((l for l in raw_lines[i + 1:] if l.strip()), None)
            next_indent = None
            if nxt is not None:
                ni = nxt[:len(nxt) - len(nxt.lstrip())]
                if len(ni) > len(raw) - len(raw.lstrip()):
                    next_indent = ni
            for op, after in sites_of_line(lang, raw, code, next_indent):
                key = hashlib.sha1(f"{rel}\0{op}\0{stripped}\0{seen[stripped]}\0{after.strip()}"
                                   .encode()).hexdigest()[:10]
                faults.append(Fault(f"{op}", rel, i + 1, op, raw, after, key))
    # the same change made twice on a line (two equal numbers) is one fault
    unique = {}
    for f in faults:
        unique.setdefault(f.key, f)
    return list(unique.values())


def read_equivalent(path):
    keys = {}
    if path.is_file():
        for line in path.read_text().splitlines():
            if line.strip() and not line.startswith("#"):
                keys[line.split()[0]] = line
    return keys


def sample(faults, n, seed):
    """n faults, stratified by kind of file (see the docstring)."""
    rng = random.Random(seed)
    by_kind = defaultdict(list)
    for f in faults:
        by_kind[f.kind].append(f)
    kinds = sorted(by_kind)
    total = len(faults)
    share = {k: min(len(by_kind[k]), round(n * KIND_SHARE.get(k, 0))) for k in kinds}
    while sum(share.values()) > n:
        biggest = max(kinds, key=lambda k: share[k])
        share[biggest] -= 1
    while sum(share.values()) < n and any(share[k] < len(by_kind[k]) for k in kinds):
        k = max((k for k in kinds if share[k] < len(by_kind[k])), key=lambda k: len(by_kind[k]))
        share[k] += 1
    chosen = []
    for k in kinds:
        pool = sorted(by_kind[k], key=lambda f: (f.file, f.line, f.key))
        chosen += rng.sample(pool, share[k])
    rng.shuffle(chosen)
    return chosen


# ---------------------------------------------------------------- running

def tracked_files(root=ROOT):
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=root,
                         check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p and (root / p).is_file()
            and not (root / p).is_symlink()]


def tree_stamp(files, leave_out=()):
    h = hashlib.sha1()
    for rel in files:
        if rel.startswith(("tools/mutat",) + tuple(leave_out)):
            continue  # this tool and its lists change no test's answer
        st = (ROOT / rel).stat()
        h.update(f"{rel} {st.st_size} {st.st_mtime_ns}\n".encode())
    return h.hexdigest()[:16]


def sync_tree(src, files, only=None):
    """Copies the tree's files into src where they differ, keeping the others' times."""
    for rel in files:
        if only and not rel.startswith(only):
            continue
        data = (ROOT / rel).read_bytes()
        dest = src / rel
        if dest.is_file() and dest.read_bytes() == data:
            continue
        dest.parent.mkdir(parents=True, exist_ok=True)
        dest.write_bytes(data)
        os.chmod(dest, (ROOT / rel).stat().st_mode)


RUNNING = set()  # process groups of the builds and tests under way, ended with the tool


SCRATCH = []  # the scratch folder: what runs from it was started by this tool


def end_running(*_):
    for pgid in list(RUNNING):
        try:
            os.killpg(pgid, 9)
        except ProcessLookupError:
            pass
    # Some tests start groups of their own (a virtual display); they run from the slots' trees.
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            cmd = Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if SCRATCH and str(SCRATCH[0]) + "/slot" in cmd and int(pid) != os.getpid():
            try:
                os.kill(int(pid), 9)
            except ProcessLookupError:
                pass
    os._exit(3)


def run(cmd, log, timeout=None, cwd=None, env=None):
    with open(log, "w") as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, cwd=cwd, env=env,
                                start_new_session=True)
        RUNNING.add(proc.pid)
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, 9)
            proc.wait()
            return None
        finally:
            RUNNING.discard(proc.pid)


def failed_ctest(log):
    names = []
    for line in Path(log).read_text(errors="replace").splitlines():
        if (line.strip()[:1].isdigit() and " - " in line
                and ("(Failed" in line or "(Timeout" in line or "(SEGFAULT" in line
                     or "(Subprocess" in line or "Exception" in line)):
            names.append(line.split(" - ", 1)[1].split(" (")[0].strip())
    return names


def failed_web(log):
    return [l.strip()[:100] for l in Path(log).read_text(errors="replace").splitlines()
            if re.match(r"\s*(✗|FAIL|not ok|failed:)", l)]


def failed_web_names(log):
    return [m.group(1) for m in re.finditer(r"^FAIL \[\w+\] (.*) \([\d.]+ s\)",
                                            Path(log).read_text(errors="replace"), re.M)]


class Slot:
    def __init__(self, root, index, args, files):
        self.dir = root / f"slot{index}"
        self.src, self.build, self.web = self.dir / "src", self.dir / "build", self.dir / "web"
        self.logs = root / "logs"
        self.args, self.files = args, files
        self.env = dict(os.environ, CCACHE_DIR=str(root / "ccache"), CCACHE_BASEDIR=str(root),
                        CCACHE_NOHASHDIR="1", CCACHE_SLOPPINESS="time_macros,include_file_mtime",
                        NODE_PATH="/usr/share/nodejs", SDL_AUDIODRIVER="dummy")
        self.web_ready = False

    def prepare(self):
        self.dir.mkdir(parents=True, exist_ok=True)
        sync_tree(self.src, self.files)
        nm = self.src / "tests" / "web" / "node_modules"
        if not nm.exists() and (ROOT / "tests" / "web" / "node_modules").exists():
            nm.symlink_to(ROOT / "tests" / "web" / "node_modules")
        if not (self.build / "build.ninja").exists():
            code = run(["cmake", "-S", str(self.src), "-B", str(self.build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DBOOBOO_BENCH=OFF", "-DBOOBOO_WERROR=ON",
                        "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"],
                       self.logs / f"{self.dir.name}.configure.log", env=self.env)
            if code != 0:
                sys.exit(f"configuring {self.build} failed: see {self.logs}")
        # the first build of a slot (or after the tree moved on) may use the whole run's share
        wide = min(8, self.args.jobs * self.args.test_jobs)
        if self.ninja(self.build, f"{self.dir.name}.build", wide) is not True:
            sys.exit(f"the unchanged tree does not build in {self.build}: see {self.logs}")

    def prepare_web(self):
        if self.web_ready:
            return
        if not (self.src / "tests" / "web" / "node_modules").exists():
            sys.exit("the browser tests need their packages: cd tests/web && npm ci")
        if not (self.web / "build.ninja").exists():
            code = run(["emcmake", "cmake", "-S", str(self.src), "-B", str(self.web), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DBOOBOO_WERROR=ON",
                        "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"],
                       self.logs / f"{self.dir.name}.web-configure.log", env=self.env)
            if code != 0:
                raise RuntimeError(f"configuring {self.web} failed")
        if self.ninja(self.web, f"{self.dir.name}.web-build", min(8, self.args.jobs * self.args.test_jobs)) is not True:
            raise RuntimeError(f"the unchanged tree does not build in {self.web}")
        self.web_ready = True

    def ninja(self, build, tag, jobs=None):
        code = run(["ninja", "-C", str(build), f"-j{jobs or self.args.test_jobs}"],
                   self.logs / f"{tag}.log", timeout=self.args.budget * 2, env=self.env)
        return True if code == 0 else ("out of time" if code is None else False)

    def native_tests(self, tag):
        """The failed tests' names, [] when all passed, None when out of time."""
        deadline = time.monotonic() + self.args.budget
        skip = f"|{self.args.exclude}" if self.args.exclude else ""
        heavy_skip = ["-E", self.args.exclude] if self.args.exclude else []
        for tier, pick in (("quick", ["-E", HEAVY_TESTS + skip]),
                           ("heavy", ["-R", HEAVY_TESTS] + heavy_skip)):
            for attempt in ("", ".again"):
                log = self.logs / f"{tag}.{tier}{attempt}.test.log"
                cmd = ["ctest", "--test-dir", str(self.build), f"-j{self.args.test_jobs}",
                       "--timeout", "120", "--stop-on-failure", "--no-tests=error"] + pick
                code = run(cmd, log, timeout=max(1, deadline - time.monotonic()), env=self.env)
                if code is None:
                    return failed_ctest(log) or None
                if code == 0:
                    break
                failed = failed_ctest(log) or ["(the suite failed)"]
                if attempt or self.fails_again(f"{tag}.{tier}"):
                    return failed
                # a test that failed once and passed alone (a busy machine's timeout, a flake)
                # judges nothing: the tier runs again, since it stopped at that failure
        return []

    def fails_again(self, tag):
        """The tests that just failed, again, one at a time with a long limit."""
        log = self.logs / f"{tag}.confirm.test.log"
        code = run(["ctest", "--test-dir", str(self.build), "--rerun-failed", "-j1",
                    "--timeout", "300", "--no-tests=error"], log, timeout=900, env=self.env)
        return code != 0

    def web_tests(self, tag, names, budget):
        """names [] runs the whole browser suite."""
        log = self.logs / f"{tag}.web.log"
        cmd = ["node", str(self.src / "tests" / "web" / "run.mjs"), "--site", str(self.web / "site"),
               "--native", str(self.build / "booboo"), "--engines", "chromium",
               "--jobs", str(self.args.test_jobs)] + names
        code = run(cmd, log, timeout=budget, env=self.env, cwd=str(self.src))
        if code is None:
            return failed_web(log) or None
        return [] if code == 0 else (failed_web(log) or ["(the browser tests failed)"])

    def confirm_web(self, tag, failures):
        """The whole suite runs many tests that no named list picked for this file, some of them
        sensitive to a busy machine; a failure there counts only when the failed tests fail
        again on their own."""
        names = failed_web_names(self.logs / f"{tag}.web.log")
        if not names:
            return failures
        again = self.web_tests(f"{tag}.again", names, self.args.budget)
        return again if again is None or again else []

    def web_filters(self, fault):
        for prefix, names in WEB_TESTS.items():
            if fault.file.startswith(prefix):
                return names
        return []

    def try_fault(self, fault, tag):
        """Returns (verdict, detail)."""
        target = self.src / fault.file
        original = target.read_text()
        if fault.kind == "web":
            self.prepare_web()
        target.write_text(fault.apply(original))
        try:
            if fault.file.startswith("assets/"):
                parts = ASSET_PARTS[Path(fault.file).name]
                code = run([sys.executable, str(self.src / "assets" / "generate.py")] + parts,
                           self.logs / f"{tag}.assets.log", timeout=self.args.budget, env=self.env)
                if code != 0:
                    return ("caught" if code is not None else "out of time",
                            "the asset generator failed" if code is not None else "generating")
            build = self.web if fault.kind == "web" else self.build
            built = self.ninja(build, f"{tag}.build")
            if built is not True:
                return ("not built", "") if built is False else ("out of time", "building")
            if fault.kind == "web":
                failures = []
                tiers = ((self.web_filters(fault), self.args.budget),
                         (WEB_COMMON, self.args.budget), ([], self.args.web_budget))
                for n, (names, budget) in enumerate(tiers):
                    if failures == [] and (names or n == len(tiers) - 1):
                        failures = self.web_tests(f"{tag}.{n}", names, budget)
                        if failures and n == len(tiers) - 1:
                            failures = self.confirm_web(f"{tag}.{n}", failures)
            else:
                failures = self.native_tests(tag)
        finally:
            target.write_text(original)
            if fault.file.startswith("assets/"):
                sync_tree(self.src, self.files, only="assets/")
        if failures is None:
            return "out of time", "testing"
        if failures:
            return "caught", ", ".join(failures[:3])
        return "survived", ""


def native_inputs(build, src):
    """The files the native build compiles, sources and headers, from ninja's own record."""
    out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True, text=True).stdout
    inputs = set()
    src = src.resolve()
    for line in out.splitlines():
        p = line.strip()
        if not line.startswith(" ") or not p:
            continue
        full = Path(os.path.realpath(build / p))
        try:
            inputs.add(str(full.relative_to(src)))
        except ValueError:
            pass
    return inputs


def write_report(path, title, faults, equivalent_listed, minutes, args, skipped_files, index, runs):
    counts = defaultdict(int)
    for f in faults:
        counts[f.verdict] += 1
    judged = counts["caught"] + counts["survived"]
    pct = 100.0 * counts["caught"] / judged if judged else 0.0
    when = (f"wall time {minutes:.1f} min at --jobs {args.jobs}" if runs == 1 else
            f"judged {minutes:.1f} min after the start at --jobs {args.jobs}, run {index + 1} of {runs} "
            f"in one queue")
    not_run = f", not run (the run was stopped) {counts['not run']}" if counts["not run"] else ""
    if counts["equivalent"]:
        not_run += f", survived but equivalent (listed since) {counts['equivalent']}"
    summary = (f"caught {counts['caught']}, survived {counts['survived']}, not built "
               f"{counts['not built']}, out of time {counts['out of time']}{not_run}; caught {pct:.1f} % of "
               f"{judged} built, non-equivalent faults; {when} ({equivalent_listed} faults listed "
               f"as equivalent, never drawn)")
    lines = [f"# {title}", "", summary, ""]
    by_kind = defaultdict(lambda: defaultdict(int))
    for f in faults:
        by_kind[f.kind][f.verdict] += 1
    lines += ["| kind | caught | survived | not built | out of time |", "| --- | --- | --- | --- | --- |"]
    for k in sorted(by_kind):
        c = by_kind[k]
        lines.append(f"| {k} | {c['caught']} | {c['survived']} | {c['not built']} | {c['out of time']} |")
    by_op = defaultdict(lambda: defaultdict(int))
    for f in faults:
        by_op[f.op][f.verdict] += 1
    lines += ["", "| operator | caught | survived | not built | out of time |",
              "| --- | --- | --- | --- | --- |"]
    for op in sorted(by_op):
        c = by_op[op]
        lines.append(f"| {op} | {c['caught']} | {c['survived']} | {c['not built']} | {c['out of time']} |")
    survivors = [f for f in faults if f.verdict == "survived"]
    lines += ["", f"## Survivors ({len(survivors)})", ""]
    groups = defaultdict(list)
    for f in survivors:
        groups[(f.file, f.op)].append(f)
    for (file, op), fs in sorted(groups.items()):
        lines.append(f"### {file}: {op}")
        for f in sorted(fs, key=lambda f: f.line):
            lines += ["", f"key `{f.key}`" + (f" ({f.what})" if f.op == "listed" else ""), "",
                      "```diff", f.diff(), "```"]
        lines.append("")
    timed = [f for f in faults if f.verdict == "out of time"]
    if timed:
        lines += ["## Out of time", ""] + [f"- `{f.key}` {f.file}:{f.line} {f.op} ({f.detail})"
                                           for f in timed] + [""]
    if skipped_files:
        lines += ["## Files no build here compiles (left out)", ""] + \
                 [f"- {f}" for f in sorted(skipped_files)] + [""]
    lines += ["## Every fault", "", "| # | key | file:line | operator | verdict | by | s |",
              "| --- | --- | --- | --- | --- | --- | --- |"]
    for f in sorted(faults, key=lambda f: f.number):
        by = f.detail.replace("|", "/")[:80]
        lines.append(f"| {f.number} | `{f.key}` | {f.file}:{f.line} | {f.op} | {f.verdict} | {by} | {f.seconds:.0f} |")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(lines) + "\n")
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", type=Path, default=ROOT / "tools" / "mutations.txt")
    parser.add_argument("--only", help="comma-separated entry numbers of the list, from 1")
    parser.add_argument("--sample", type=int, help="make faults from the source and run N of them")
    parser.add_argument("--seed", default="1", help="a seed, or several apart by commas")
    parser.add_argument("--files", help="a regular expression: make faults only in these files")
    parser.add_argument("--scratch", type=Path, default=ROOT / "build" / "mutate")
    parser.add_argument("--report", type=Path)
    parser.add_argument("--jobs", type=int, default=4, help="faults at a time")
    parser.add_argument("--test-jobs", type=int, default=2, help="ninja and ctest -j of each fault")
    parser.add_argument("--budget", type=int, default=300, help="seconds for a fault's tests")
    parser.add_argument("--web-budget", type=int, default=900,
                        help="seconds for the whole browser suite, after a browser fault's named tests")
    parser.add_argument("--exclude", help="a ctest -E pattern of tests to leave out")
    parser.add_argument("--check", action="store_true", help="only check the list")
    parser.add_argument("--faults", action="store_true", help="only print the faults")
    parser.add_argument("--from-log", type=Path, help="write the reports of a stopped run from "
                        "what it printed (the same tree, --sample and --seed)")
    parser.add_argument("--minutes", help="with --from-log: when each seed's last fault was judged, "
                        "minutes from the start, apart by commas")
    parser.add_argument("--equivalent", type=Path, default=EQUIVALENT,
                        help="the list of equivalent faults left out of the draw (with --from-log: "
                        "the list as the run had it)")
    args = parser.parse_args()

    signal.signal(signal.SIGTERM, end_running)
    signal.signal(signal.SIGINT, end_running)
    SCRATCH.append(args.scratch.resolve())
    files = tracked_files()
    seeds = [int(x) for x in args.seed.split(",")]
    equivalent = read_equivalent(args.equivalent)
    # Faults judged before they were found equivalent (a stopped run's log, read again) count
    # as equivalent, not as survivors.
    found_equivalent = read_equivalent(EQUIVALENT)
    skipped_files = set()
    if args.sample or (args.faults and not args.only):
        sources = source_files()
        if args.files:
            sources = [f for f in sources if re.search(args.files, f)]
        made = make_faults(ROOT, sources)
        # leave out the C++ no build here compiles; ninja knows what the native build reads
        slot0 = Slot(args.scratch, 0, args, files)
        if not args.faults and not args.from_log:
            (args.scratch / "logs").mkdir(parents=True, exist_ok=True)
            slot0.prepare()
        if (slot0.build / ".ninja_deps").exists():
            inputs = native_inputs(slot0.build, slot0.src)
            keep = lambda f: f.kind != "native" or f.file in inputs or not f.file.endswith((".cpp", ".h"))
            skipped_files = {f.file for f in made if not keep(f)}
            made = [f for f in made if keep(f)]
        made_keys, looked_in = {f.key for f in made}, set(sources)
        stale = [k for k, line in equivalent.items()
                 if k not in made_keys and line.split()[1:2] and line.split()[1] in looked_in]
        for k in stale:
            print(f"note: {args.equivalent.name}: {equivalent[k]!r} matches no fault any more", file=sys.stderr)
        pool = [f for f in made if f.key not in equivalent]
        if args.faults:
            by = defaultdict(int)
            for f in made:
                by[(f.kind, f.op)] += 1
            for f in (sample(pool, args.sample, seeds[0]) if args.sample else pool):
                print(f"{f.key} {f.file}:{f.line} {f.op}\n{f.diff()}\n")
            print(f"{len(made)} faults made ({len(pool)} not listed as equivalent):",
                  ", ".join(f"{k}/{o} {n}" for (k, o), n in sorted(by.items())))
            return 0
        # several seeds run as one queue, seed after seed; a fault drawn twice runs once
        runs = [(f"seed {s}", f"report-seed{s}.md", sample(pool, args.sample, s)) for s in seeds]
    else:
        chosen = parse_list(args.list)
        problems = check(chosen, ROOT, args.list)
        for p in problems:
            print(p, file=sys.stderr)
        if problems:
            return 1
        if args.check or args.faults:
            print(f"{len(chosen)} faults, each applies once")
            return 0
        if args.only:
            chosen = [chosen[int(n) - 1] for n in args.only.split(",")]
        runs = [(args.list.name, "report-list.md", chosen)]
    chosen, order = [], {}
    for _, _, faults in runs:
        for f in faults:
            if f.key not in order:
                order[f.key] = f
                chosen.append(f)
                f.number = len(chosen)
    runs = [(name, report, [order[f.key] for f in faults]) for name, report, faults in runs]

    def report_all(finished, elapsed):
        out = []
        for n, (name, report_name, faults) in enumerate(runs):
            report = args.report if args.report and len(runs) == 1 else args.scratch / report_name
            minutes = finished.get(name, elapsed)
            title = f"Mutation run: {len(faults)} faults, {name}"
            if len(runs) > 1:
                title += f" (with {', '.join(r[0] for r in runs if r[0] != name)} in one queue)"
            out.append((name, write_report(report, title, faults, len(equivalent), minutes, args,
                                           skipped_files, n, len(runs)), report))
        return out

    if args.from_log:
        # A run that was stopped: its verdicts from what it printed, the rest "not run".
        line = re.compile(r"^\s*(\d+) (\S+):(\d+) (.+?): (caught|survived|not built|out of time)"
                          r"(?: \((.*)\))? \[(\d+) s\]$")
        for text in args.from_log.read_text().splitlines():
            m = line.match(text)
            if m and int(m.group(1)) <= len(chosen):
                f = chosen[int(m.group(1)) - 1]
                if (f.file, str(f.line)) != (m.group(2), m.group(3)):
                    sys.exit(f"{args.from_log}: fault {m.group(1)} is not {f.file}:{f.line}: "
                             "the tree or the sample differs from the run's")
                f.verdict, f.detail, f.seconds = m.group(5), m.group(6) or "", float(m.group(7))
        for f in chosen:
            f.verdict = f.verdict or "not run"
            if f.verdict == "survived" and f.key in found_equivalent:
                f.verdict, f.detail = "equivalent", found_equivalent[f.key].split(":", 1)[-1].strip()
        minutes = [float(x) for x in (args.minutes or "0").split(",")]
        when = {name: minutes[min(n, len(minutes) - 1)] for n, (name, _, _) in enumerate(runs)}
        for name, summary, report in report_all(when, minutes[-1]):
            print(f"{name}: {summary}\nreport: {report}")
        return 0

    started = time.monotonic()
    logs = args.scratch / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    slots = [Slot(args.scratch, k, args, files) for k in range(args.jobs)]
    slots[0].prepare()  # the first fills the shared ccache; the others then build from it
    # The unchanged tree must pass what the faults run; a pass is remembered for the same tree.
    stamp = tree_stamp(files)
    # the browser tests read none of the native test programs
    web_stamp = tree_stamp(files, ("tests/game/", "tests/engine/", "tests/jni/", "tests/support/"))
    passed = args.scratch / "baseline-passed"
    known = passed.read_text().split() if passed.exists() else []
    if f"native:{stamp}" not in known:
        baseline = slots[0].native_tests("baseline")
        if baseline != []:
            sys.exit(f"the unchanged tree does not pass: {baseline} (logs in {logs})")
        known.append(f"native:{stamp}")
        passed.write_text("\n".join(known[-8:]) + "\n")
    if any(f.kind == "web" for f in chosen) and f"web:{web_stamp}" not in known:
        slots[0].prepare_web()
        base_web = slots[0].web_tests("baseline", [], args.web_budget)
        if base_web:
            base_web = slots[0].confirm_web("baseline", base_web)
        if base_web != []:
            sys.exit(f"the unchanged tree does not pass the browser tests: {base_web} (logs in {logs})")
        known.append(f"web:{web_stamp}")
        passed.write_text("\n".join(known[-8:]) + "\n")
    work = queue.Queue()
    for f in chosen:
        work.put(f)
    lock = threading.Lock()
    finished = {}  # name of a run: minutes when its last fault was judged

    def note_done():
        for name, _, faults in runs:
            if name not in finished and all(f.verdict for f in faults):
                finished[name] = (time.monotonic() - started) / 60
                report_all(finished, finished[name])  # each seed's report as soon as it is whole

    def worker(slot):
        if slot is not slots[0]:
            slot.prepare()
        while True:
            try:
                f = work.get_nowait()
            except queue.Empty:
                return
            t0 = time.monotonic()
            try:
                f.verdict, f.detail = slot.try_fault(f, f"fault{f.number:03d}")
            except Exception as e:  # a slot that breaks must not lose the run
                f.verdict, f.detail = "not built", f"the tool: {e}"
            f.seconds = time.monotonic() - t0
            with lock:
                print(f"{f.number:3d} {f.file}:{f.line} {f.op}: {f.verdict}"
                      + (f" ({f.detail})" if f.detail else "") + f" [{f.seconds:.0f} s]", flush=True)
                note_done()

    threads = [threading.Thread(target=worker, args=(s,)) for s in slots]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    summaries = report_all(finished, (time.monotonic() - started) / 60)
    for f in chosen:
        if f.verdict == "survived":
            print(f"\nSURVIVED `{f.key}` {f.op}\n{f.diff()}")
    for name, summary, report in summaries:
        print(f"\n{name}: {summary}\nreport: {report}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
