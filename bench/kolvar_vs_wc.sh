#!/usr/bin/env bash
# kolvar on a 256 MB BASIC program against `wc -w` and `grep -c ' PRINT '` on the same file
# (each peer with LC_ALL=C, its fastest locale), in one hyperfine run with the commands
# alternating; prints the ratios and kolvar's peak memory.
# Usage: bench/kolvar_vs_wc.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
megabytes=${2:-256}
kolvar=$(realpath "$build/sizescan/kolvar")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/make_program.py" big.bas "$megabytes"
# The peers' counts go to a file: GNU grep stops at the first match when its output is
# /dev/null.
hyperfine --warmup 1 --runs 5 --style basic --export-json times.json \
  -n kolvar "$kolvar big.bas </dev/null >/dev/null" \
  -n "wc -w" "LC_ALL=C wc -w big.bas >count.txt" \
  -n "grep -c" "LC_ALL=C grep -c ' PRINT ' big.bas >count.txt"
python3 "$here/ratios.py" times.json "kolvar:wc -w" "kolvar:grep -c"
echo "kolvar peak memory: $(python3 "$here/peak_memory.py" "$kolvar" big.bas) KiB"
