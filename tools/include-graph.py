#!/usr/bin/env python3
"""Prints which game folder includes which, and any circle between them.

    tools/include-graph.py [ROOT]            # ROOT defaults to the repository
    tools/include-graph.py --mermaid [ROOT]  # the same as a diagram for docs/design.md

An arrow A -> B (n) means n includes of B's headers in A's files. The engine is left out: every
game folder may include it, and it includes none of them.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

FOLDERS = ["app", "menus", "treatment", "popups", "scenekit"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)


def arrows(root: Path) -> dict:
    counts = defaultdict(int)
    for folder in FOLDERS:
        for source in sorted((root / folder).glob("*.[ch]*")):
            for target in INCLUDE.findall(source.read_text(errors="replace")):
                if target in FOLDERS and target != folder:
                    counts[(folder, target)] += 1
    return counts


def circles(counts: dict) -> list:
    graph = defaultdict(set)
    for a, b in counts:
        graph[a].add(b)
    found = []

    def walk(path):
        for nxt in sorted(graph[path[-1]]):
            if nxt == path[0]:
                found.append(path + [nxt])
            elif nxt not in path and nxt > path[0]:
                walk(path + [nxt])

    for start in sorted(graph):
        walk([start])
    return found


def mermaid(counts: dict) -> str:
    lines = ["```mermaid", "graph BT"]
    for (a, b), n in sorted(counts.items()):
        lines.append(f"    {a} -->|{n}| {b}")
    for folder in FOLDERS:
        lines.append(f"    {folder} --> engine")
    lines.append("```")
    return "\n".join(lines)


def main() -> int:
    args = sys.argv[1:]
    as_diagram = "--mermaid" in args
    args = [a for a in args if a != "--mermaid"]
    root = Path(args[0]) if args else Path(__file__).resolve().parent.parent
    counts = arrows(root)
    if as_diagram:
        print(mermaid(counts))
        return 0
    for (a, b), n in sorted(counts.items()):
        print(f"{a} -> {b} ({n})")
    found = circles(counts)
    for circle in found:
        print("circle: " + " -> ".join(circle))
    if not found:
        print("no circles")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
