#!/usr/bin/env python3
"""Draws the folders of src/ and the includes between them as Graphviz text.

    tools/architecture_graph.py            writes docs/architecture.dot
    tools/architecture_graph.py --check    fails when docs/architecture.dot
                                           differs from what the includes draw

A folder is a node; an arrow A -> B says a file in A includes a header of B.
The picture is made from nothing but the #include "..." lines of src/, so it
cannot show a dependency the code does not have, nor miss one it has.
"""

import argparse
import difflib
import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = "src"
DOT = Path("docs/architecture.dot")
SYSTEMS = ("linux", "windows")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def source_files(root):
    return sorted(p for p in (root / SOURCES).rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())


def system_of(path):
    parts = set(path.parts)
    for system in SYSTEMS:
        if system in parts:
            return system
    return None


def part_of(path):
    # src/<part>/...
    return path.parts[1]


def resolve(name, includer, by_name):
    """The file `includer` means by `#include "name"`, or None for one
    outside src/ (a library's, a test's)."""
    beside = includer.parent / name
    if beside in by_name.get(Path(name).name, ()):
        return beside
    candidates = [p for p in by_name.get(Path(name).name, ()) if p.as_posix().endswith("/" + name)]
    if len(candidates) > 1:
        # The same name in several folders: the includer's part, then its
        # system, decide (include folders never cross a system).
        same_part = [p for p in candidates if part_of(p) == part_of(includer)] or candidates
        system = system_of(includer)
        same_system = [p for p in same_part if system_of(p) in (None, system)] or same_part
        candidates = same_system
    if len(candidates) > 1:
        sys.exit(f"{includer}: \"{name}\" could be any of {', '.join(map(str, candidates))}")
    return candidates[0] if candidates else None


def folder_graph(root):
    files = [p.relative_to(root) for p in source_files(root)]
    by_name = defaultdict(list)
    for p in files:
        by_name[p.name].append(p)
    folders = sorted({p.parent for p in files})
    arrows = set()
    for p in files:
        for name in INCLUDE.findall((root / p).read_text(encoding="utf-8")):
            target = resolve(name, p, by_name)
            if target is not None and target.parent != p.parent:
                arrows.add((p.parent, target.parent))
    return folders, sorted(arrows)


def node_id(folder):
    return "_".join(folder.parts[1:])


def draw(folders, arrows):
    by_part = defaultdict(list)
    for folder in folders:
        by_part[part_of(folder)].append(folder)
    lines = [
        "// The folders of src/ and the includes between them: an arrow A -> B says",
        "// a file in A includes a header of B. Made by tools/architecture_graph.py",
        "// from the sources' #include lines; do not edit. Rendered with Graphviz:",
        "//   dot -Tsvg docs/architecture.dot -o docs/architecture.svg",
        "digraph tonwick {",
        "  rankdir=TB;",
        '  node [shape=box, fontname="Helvetica", fontsize=11, style=rounded];',
        '  edge [color="#555555"];',
    ]
    for part in sorted(by_part):
        members = by_part[part]
        if len(members) == 1:
            lines.append(f'  {node_id(members[0])} [label="{members[0].as_posix()}"];')
            continue
        lines.append(f"  subgraph cluster_{part} {{")
        lines.append(f'    label="src/{part}"; fontname="Helvetica"; fontsize=10; style=dashed;')
        for folder in members:
            name = folder.relative_to(Path(SOURCES) / part).as_posix()
            label = f"src/{part}" if name == "." else name
            lines.append(f'    {node_id(folder) or part} [label="{label}"];')
        lines.append("  }")
    for source, target in arrows:
        lines.append(f"  {node_id(source)} -> {node_id(target)};")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--root", type=Path, default=ROOT, help="the source tree (default: this one)")
    args = parser.parse_args()

    drawn = draw(*folder_graph(args.root))
    target = args.root / DOT
    if not args.check:
        target.write_text(drawn, encoding="utf-8")
        return 0
    kept = target.read_text(encoding="utf-8") if target.exists() else ""
    if kept == drawn:
        return 0
    sys.stderr.writelines(difflib.unified_diff(kept.splitlines(True), drawn.splitlines(True),
                                               str(DOT), "drawn from the includes"))
    sys.stderr.write(f"{DOT} does not match the includes: run tools/architecture_graph.py\n")
    return 1


if __name__ == "__main__":
    sys.exit(main())
