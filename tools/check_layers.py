#!/usr/bin/env python3
"""Checks that the includes of the suite's code run only downwards through its layers.

A file may include files of its own folder and of folders on a lower level, nothing else:
no folder imports one beside it or above it. Tests, benchmarks and fuzz targets are left out
(they may look at anything). Prints each include that breaks the rule; exits 1 if there is one.
Usage: tools/check_layers.py [SOURCE_DIR]
"""
import pathlib
import re
import sys

# Lowest first; folders on one line form one level and must not import each other.
LEVELS = [
    ["base"],
    ["host"],
    ["common"],
    ["basic"],
    ["serial/pc"],
    ["serial/driver"],
    ["serial/host"],
    ["cable"],
    ["serial/sim", "sizescan", "lineconv", "crstrip", "sender", "linktest", "receiver"],
]
LEVEL_OF = {folder: level for level, folders in enumerate(LEVELS) for folder in folders}
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def folder_of(path):
    parts = pathlib.PurePosixPath(path).parts
    for length in (2, 1):
        candidate = "/".join(parts[:length])
        if candidate in LEVEL_OF:
            return candidate
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = 0
    checked = 0
    for source in sorted(root.rglob("*.[ch]pp")):
        relative = source.relative_to(root).as_posix()
        folder = folder_of(relative)
        if folder is None or source.name.endswith("_test.cpp"):
            continue
        checked += 1
        for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
            target = folder_of(included)
            if target is None:
                print(f"{relative}: includes {included}, which is in no layer")
                faults += 1
            elif target != folder and LEVEL_OF[target] >= LEVEL_OF[folder]:
                print(f"{relative}: includes {included} ({target} is not below {folder})")
                faults += 1
    print(f"{checked} files checked, {faults} includes against the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
