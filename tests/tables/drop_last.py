#!/usr/bin/env python3
"""Writes a copy of a C++ file with the last value of one braced list taken out.

    drop_last.py IN OUT MARKER

The list is the first braced one that starts after MARKER (MARKER may end inside it: for
".targets = {" the inner list of ".targets = {{...}}"). The build tests compile the copy and
expect the table's static_assert to stop it, so a table that stops being checked fails them.
"""
import sys


def skip(text, i):
    """The index after a string, character literal or comment starting at i, else i."""
    if text.startswith("//", i):
        end = text.find("\n", i)
        return len(text) if end < 0 else end
    if text.startswith("/*", i):
        return text.index("*/", i) + 2
    if text[i] in "\"'":
        quote, i = text[i], i + 1
        while text[i] != quote:
            i += 2 if text[i] == "\\" else 1
        return i + 1
    return i


def last_value(text, start):
    """(begin, end) of the last value of the list whose opening brace is at start."""
    depth, i, begin, values = 0, start + 1, start + 1, []
    while True:
        after = skip(text, i)
        if after != i:
            i = after
            continue
        c = text[i]
        if c in "({[":
            depth += 1
        elif c in ")}]":
            if depth == 0:
                values.append((begin, i))
                break
            depth -= 1
        elif c == "," and depth == 0:
            values.append((begin, i))
            begin = i + 1
        i += 1
    values = [v for v in values if text[v[0]:v[1]].strip()]
    if not values:
        sys.exit("drop_last.py: the list is empty")
    return values[-1]


def main():
    source, out, marker = sys.argv[1:4]
    text = open(source).read()
    at = text.find(marker)
    if at < 0:
        sys.exit(f"drop_last.py: {marker!r} is not in {source}")
    begin, end = last_value(text, text.index("{", at + len(marker)))
    # take the comma before the value with it, so the list stays well formed
    comma = text.rfind(",", 0, begin)
    cut = text[:comma] + text[end:] if comma > at else text[:begin] + text[end:]
    open(out, "w").write(f'#line 1 "{source}"\n' + cut)


if __name__ == "__main__":
    main()
