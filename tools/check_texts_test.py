#!/usr/bin/env python3
"""Plants each rule's text in a small tree, in each way a text may write it (plain, in a
manual page, in a C++ string), and checks that tools/check_texts.py finds every one, and
nothing in a clean tree. Exits 1 when it does not.
Usage: tools/check_texts_test.py
"""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "check_texts.py"


def run(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return done.returncode, [line for line in done.stdout.splitlines() if ": " in line]


def make_tree(root, readme, page, usage):
    (root / "man").mkdir()
    (root / "packaging" / "windows").mkdir(parents=True)
    (root / "prog").mkdir()
    (root / "host").mkdir()
    (root / "programs.txt").write_text("# program folder\nprog prog pc::prog prog_lib RunProg "
                                       "man/prog.1\n")
    (root / "README.md").write_text(readme)
    (root / "man" / "prog.1").write_text(page)
    (root / "packaging" / "windows" / "README.txt").write_text("type OPEN, then LOAD\n")
    (root / "prog" / "main.cpp").write_text(usage)
    (root / "host" / "host_process_posix.cpp").write_text("// nothing\n")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as clean, tempfile.TemporaryDirectory() as planted:
        make_tree(pathlib.Path(clean), "Type `OPEN`, then `LOAD`.\n", ".B LOAD\n",
                  'constexpr auto kUsage = "type LOAD";\n')
        make_tree(pathlib.Path(planted), 'Type `LOAD "COM:"`.\n', ".B LOAD \\(dqCOM:\\(dq\n",
                  'constexpr auto kUsage = "type SAVE \\"COM:\\"";\n')
        code, found = run(clean)
        if code != 0 or found:
            failures.append(f"a clean tree gave {code}: {found}")
        code, found = run(planted)
        places = sorted(line.split(":")[0] for line in found)
        if code != 1 or places != ["README.md", "man/prog.1", "prog/main.cpp"]:
            failures.append(f"the planted tree gave {code}: {found}")
    for failure in failures:
        print(failure)
    print("3 planted texts, " + ("all found" if not failures else "not all found as they should be"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
