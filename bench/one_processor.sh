#!/usr/bin/env bash
# kolvar's scan held to one processor (`taskset -c 0`), as a container or a busy user's
# taskset runs it: the scan as kolvar decides its threads, and forced onto two and three,
# against the one-thread scan, on a program of one shape (mixed: one statement a line).
# Usage: bench/one_processor.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
megabytes=${2:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_program.py" "$work/mixed.bas" "$megabytes" mixed
taskset -c 0 "$build/bench/bench_scan_threads" "$work/mixed.bas"
