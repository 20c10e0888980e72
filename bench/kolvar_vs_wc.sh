#!/usr/bin/env bash
# kolvar on a 256 MB BASIC program against `wc -w` on the same file, in one hyperfine run
# with the two commands alternating; prints the ratio and kolvar's peak memory.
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
hyperfine --warmup 1 --runs 5 --style basic --export-json times.json \
  -n kolvar "$kolvar big.bas </dev/null >/dev/null" \
  -n "wc -w" "wc -w big.bas >/dev/null"
python3 "$here/ratios.py" times.json "kolvar:wc -w"
echo "kolvar peak memory: $(python3 "$here/peak_memory.py" "$kolvar" big.bas) KiB"
