#!/usr/bin/env python3
"""Prints which folder includes which, in the game and in the engine, and any circle between them.

    tools/include-graph.py [--game|--engine] [ROOT]   # ROOT defaults to the repository
    tools/include-graph.py --mermaid [--engine] [ROOT]  # a diagram for docs/design.md

An arrow A -> B (n) means n includes of B's headers in A's files. The game's folders are the top
folders of the repository (the engine is left out of their graph: every game folder may include
it, and it includes none of them); the engine's are the folders of engine/, each with what lies
beneath it (engine/render/gl counts as render). Without --game or --engine both are listed, and
the exit status is 1 when either has a circle. The engine's diagram leaves out an arrow that a
path of other arrows already implies, so that its layers stay readable; the list has them all.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

GAME_FOLDERS = ["app", "menus", "treatment", "popups", "scenekit"]
GAME_INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)
ENGINE_INCLUDE = re.compile(r'^\s*#\s*include\s+"engine/([a-z_]+)/', re.M)
SOURCES = (".h", ".hpp", ".c", ".cpp", ".mm")


def count(folders: dict, include: re.Pattern) -> dict:
    """folders: name -> the files in it. Includes of one named folder from another."""
    counts = defaultdict(int)
    for folder, files in folders.items():
        for source in files:
            for target in include.findall(source.read_text(errors="replace")):
                if target in folders and target != folder:
                    counts[(folder, target)] += 1
    return counts


def game_arrows(root: Path) -> dict:
    files = {f: sorted(p for p in (root / f).glob("*") if p.suffix in SOURCES) for f in GAME_FOLDERS}
    return count(files, GAME_INCLUDE)


def engine_folders(root: Path) -> list:
    return sorted(p.name for p in (root / "engine").iterdir() if p.is_dir())


def engine_arrows(root: Path) -> dict:
    files = {
        f: sorted(p for p in (root / "engine" / f).rglob("*") if p.suffix in SOURCES)
        for f in engine_folders(root)
    }
    return count(files, ENGINE_INCLUDE)


def graph_of(counts: dict) -> dict:
    graph = defaultdict(set)
    for a, b in counts:
        graph[a].add(b)
    return graph


def circles(counts: dict) -> list:
    graph = graph_of(counts)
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


def implied(counts: dict) -> set:
    """The arrows A -> B for which another path leads from A to B (no circles assumed)."""
    graph = graph_of(counts)

    def reaches(start, goal, skip):
        seen, todo = set(), [start]
        while todo:
            node = todo.pop()
            for nxt in graph[node]:
                if (node, nxt) == skip or nxt in seen:
                    continue
                if nxt == goal:
                    return True
                seen.add(nxt)
                todo.append(nxt)
        return False

    return {(a, b) for a, b in counts if reaches(a, b, (a, b))}


def mermaid(counts: dict, bottom: list = (), hidden: set = frozenset()) -> str:
    lines = ["```mermaid", "graph BT"]
    for (a, b), n in sorted(counts.items()):
        if (a, b) not in hidden:
            lines.append(f"    {a} -->|{n}| {b}")
    for folder in bottom:
        lines.append(f"    {folder} --> engine")
    lines.append("```")
    return "\n".join(lines)


def report(name: str, counts: dict) -> bool:
    for (a, b), n in sorted(counts.items()):
        print(f"{a} -> {b} ({n})")
    found = circles(counts)
    for circle in found:
        print(f"{name} circle: " + " -> ".join(circle))
    if not found:
        print(f"{name}: no circles")
    return bool(found)


def main() -> int:
    args = sys.argv[1:]
    flags = {a for a in args if a.startswith("--")}
    args = [a for a in args if not a.startswith("--")]
    root = Path(args[0]) if args else Path(__file__).resolve().parent.parent
    if "--mermaid" in flags:
        if "--engine" in flags:
            counts = engine_arrows(root)
            print(mermaid(counts, hidden=implied(counts)))
        else:
            print(mermaid(game_arrows(root), bottom=GAME_FOLDERS))
        return 0
    failed = False
    if "--engine" not in flags:
        failed |= report("game", game_arrows(root))
    if "--game" not in flags:
        failed |= report("engine", engine_arrows(root))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
