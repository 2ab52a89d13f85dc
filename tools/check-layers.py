#!/usr/bin/env python3
"""Checks that the game's folders form layers: a folder includes only folders beneath it.

The layers, from the bottom: base/ (what every folder shares), then ui/, enemies/, player/,
weapon/, level/, events/ and flow/, with app/ and the tests and benchmarks on top. The engine
layer, platform/, is beneath them all and includes no game folder. A call upward goes through a
hook, an interface declared beneath, or the game session.

Prints every include that goes up or sideways into a folder above, with its file and line, and
the matrix of includes between folders with --matrix. Exit status 1 on any upward include.
"""
import argparse
import collections
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LAYERS = ["platform", "base", "ui", "enemies", "player", "weapon", "level", "events", "flow", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def includes(folder):
    """(file, line number, included folder) for every include of a game folder in folder."""
    for directory, _, files in os.walk(os.path.join(ROOT, folder)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if match and match.group(1) in LAYERS and match.group(1) != folder:
                        yield os.path.relpath(path, ROOT), number, match.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--matrix", action="store_true", help="print the includes between folders")
    args = parser.parse_args()
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    matrix = collections.Counter()
    upward = []
    for folder in LAYERS:
        for path, number, target in includes(folder):
            matrix[folder, target] += 1
            if rank[target] > rank[folder]:
                upward.append(f"{path}:{number}: {folder}/ includes {target}/, which is above it")
    if args.matrix:
        width = max(len(f) for f in LAYERS)
        print(" " * width + "  " + " ".join(f"{f[:7]:>7}" for f in LAYERS))
        for folder in LAYERS:
            cells = " ".join(f"{matrix[folder, t] or '.':>7}" for t in LAYERS)
            print(f"{folder:>{width}}  {cells}")
    for line in upward:
        print(line)
    if upward:
        print(f"check-layers: {len(upward)} includes go up; layers from the bottom: {', '.join(LAYERS)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
