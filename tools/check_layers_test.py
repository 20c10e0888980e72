#!/usr/bin/env python3
"""Plants faults in a small tree of the suite's shape and holds that tools/check_layers.py
finds each of them, and nothing in the same tree without them. Exits 1 if it does not.
Usage: tools/check_layers_test.py
"""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "check_layers.py"

CLEAN = {
    "programs.txt": "# program folder namespace library main manual\n"
                    "kolvar sizescan kolvar kolvar_lib RunKolvar man/kolvar.1\n"
                    "varnel sender varnel varnel_lib RunVarnel man/varnel.1\n",
    "base/bytes.hpp": "#pragma once\n",
    "basic/checks.cpp": '#include "base/bytes.hpp"\n',
    "serial/pc/board.hpp": '#include "base/bytes.hpp"\n',
    "sizescan/kolvar.cpp": '#include "basic/checks.hpp"\n#include "base/bytes.hpp"\n',
    "sizescan/kolvar_test.cpp": '#include "tests/temp_dir.hpp"\n#include "sender/varnel.hpp"\n',
    "sender/varnel.hpp": '#include "serial/pc/board.hpp"\n',
    "tests/temp_dir.hpp": '#include "sizescan/kolvar.hpp"\n',
}

# Each fault, as files added to the clean tree, and what the check must say of it.
FAULTS = [
    ("a folder named nowhere", {"renum/renum.cpp": '#include "basic/checks.hpp"\n'},
     "renum/renum.cpp: in a folder"),
    ("a program that includes another", {"sizescan/kolvar.hpp": '#include "sender/varnel.hpp"\n'},
     "sizescan may not include sender"),
    ("a layer that looks up", {"serial/pc/uart.hpp": '#include "basic/checks.hpp"\n'},
     "serial/pc may not include basic"),
    ("a layer that uses a test double",
     {"basic/measure.cpp": '#include "doubles/scripted_line.hpp"\n'},
     "basic may not include doubles"),
    ("code that includes the tests", {"basic/stored.cpp": '#include "tests/temp_dir.hpp"\n'},
     "in no folder of the suite's code"),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        subprocess.run(["git", "init", "-q", str(root)], check=True)
        subprocess.run(["git", "-C", str(root), "add", "."], check=True)
        done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True,
                              text=True)
        return done.returncode, done.stdout


def main():
    failures = 0
    code, output = run_check(CLEAN)
    if code != 0:
        print(f"the clean tree fails:\n{output}")
        failures += 1
    for what, added, said in FAULTS:
        code, output = run_check({**CLEAN, **added})
        if code != 1 or said not in output:
            print(f"{what}: not found (exit {code}):\n{output}")
            failures += 1
    print(f"{len(FAULTS)} planted faults, {failures} not found as they should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
