#!/usr/bin/env python3
"""Checks that every include of the suite's code goes where its folder may look.

Each folder names the folders it may include beside its own (a graph, not a tower: the
virtual PC needs nothing of the BASIC layer). A program's folder (programs.txt) may include
every library folder, never another program's folder nor the test doubles (doubles/). Unit tests
(*_test.cpp) and the folders tests/, bench/ and fuzz/ may include any folder. The files
checked are those git knows, so that no build folder counts; a source file in a folder that
is named nowhere is a fault, as is an include of a file in no folder of the suite.
Prints each fault; exits 1 if there is one.
Usage: tools/check_layers.py [SOURCE_DIR]
"""
import pathlib
import subprocess
import sys

# What each library folder may include, beside its own files.
MAY_INCLUDE = {
    "base": [],
    "host": ["base"],
    "common": ["base", "host"],
    "basic": ["base", "common"],
    "serial/pc": ["base"],
    "serial/driver": ["base", "common", "serial/pc"],
    "serial/host": ["base", "host", "common", "serial/pc"],
    "cable": ["base", "host", "common", "basic", "serial/pc", "serial/driver"],
    # Test doubles, for the tests and the benchmarks: they may stand in for any library layer.
    "doubles": ["base", "host", "common", "basic", "serial/pc", "serial/driver", "serial/host",
                "cable"],
}
# What a program's folder may include.
PROGRAM_MAY_INCLUDE = ["base", "host", "common", "basic", "serial/pc", "serial/driver",
                       "serial/host", "cable"]
# Folders whose files may include any folder.
ANY = ["tests", "bench", "fuzz"]


def program_folders(root):
    """The folders of programs.txt, in its order."""
    folders = []
    for line in (root / "programs.txt").read_text(encoding="utf-8").splitlines():
        words = line.split()
        if words and not words[0].startswith("#"):
            folders.append(words[1])
    return folders


def source_files(root):
    """The .cpp and .hpp files git knows, relative to root."""
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "--cached", "--others",
                             "--exclude-standard", "*.cpp", "*.hpp"],
                            check=True, capture_output=True, text=True).stdout
    return sorted(path for path in listed.splitlines() if (root / path).is_file())


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    may_include = dict(MAY_INCLUDE)
    for folder in program_folders(root):
        may_include[folder] = PROGRAM_MAY_INCLUDE
    known = set(may_include) | set(ANY)

    def folder_of(path):
        parts = pathlib.PurePosixPath(path).parts
        for length in (2, 1):
            candidate = "/".join(parts[:length])
            if len(parts) > length and candidate in known:
                return candidate
        return None

    faults = 0
    checked = 0
    for relative in source_files(root):
        folder = folder_of(relative)
        if folder is None:
            print(f"{relative}: in a folder that tools/check_layers.py does not name")
            faults += 1
            continue
        if folder in ANY or relative.endswith("_test.cpp"):
            continue
        checked += 1
        text = (root / relative).read_text(encoding="utf-8")
        for line in text.splitlines():
            if not line.startswith('#include "'):
                continue
            included = line[len('#include "'):].split('"')[0]
            target = folder_of(included)
            if target is None or target in ANY:
                print(f"{relative}: includes {included}, which is in no folder of the suite's code")
                faults += 1
            elif target != folder and target not in may_include[folder]:
                print(f"{relative}: includes {included} ({folder} may not include {target})")
                faults += 1
    print(f"{checked} files checked, {faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
