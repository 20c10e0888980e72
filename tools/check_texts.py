#!/usr/bin/env python3
"""Checks the texts that tell users what to do for words that would mislead them.

The texts are the README, the manual pages, everything under packaging/ and the --help texts
(each program's main.cpp, and the hosts' lines of every --help in host/host_process_*.cpp).
Each rule is a text that must not stand in them, with the reason. Prints each place that
breaks a rule; exits 1 if there is one.
Usage: tools/check_texts.py [SOURCE_DIR]
"""
import pathlib
import sys

# What no text of the suite says, and why.
RULES = [
    ('"COM:"', 'the PC-1360 takes plain LOAD and SAVE after OPEN (owners\' reports); '
               '"COM:" is the form of other models'),
]


def program_folders(root):
    """The folders of programs.txt."""
    folders = []
    for line in (root / "programs.txt").read_text().splitlines():
        words = line.split()
        if words and not line.startswith("#"):
            folders.append(words[1])
    return folders


def texts(root):
    """The files whose words reach users."""
    files = [root / "README.md"]
    files += sorted((root / "man").glob("*"))
    files += sorted(path for path in (root / "packaging").rglob("*") if path.is_file())
    files += [root / folder / "main.cpp" for folder in program_folders(root)]
    files += sorted((root / "host").glob("host_process_*.cpp"))
    return [path for path in files if path.is_file()]


def faults(root):
    found = []
    for path in texts(root):
        # A double quote as a manual page writes it, and as a C++ string escapes it.
        text = path.read_text(errors="replace").replace("\\(dq", '"').replace('\\"', '"')
        for number, line in enumerate(text.splitlines(), 1):
            for word, why in RULES:
                if word in line:
                    found.append(f"{path.relative_to(root)}:{number}: {word}: {why}")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = faults(root)
    for fault in found:
        print(fault)
    print(f"{len(texts(root))} texts checked, {len(found)} faults")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
