#!/usr/bin/env python3
"""Runs a command (stdin from /dev/null, output discarded) and prints its peak memory in KiB.

GNU time measures the command alone; without it the figure comes from getrusage, which also
counts what the forked Python process held before it ran the command."""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

if shutil.which("time") or os.path.exists("/usr/bin/time"):
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M"] + sys.argv[1:],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        print(report.read().strip().splitlines()[-1])
else:
    subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, "(upper bound)")
