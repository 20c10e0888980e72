#!/usr/bin/env bash
# kolvar against `wc -w` and `grep -c ' PRINT '` (each peer with LC_ALL=C, its fastest
# locale) on four BASIC programs of 256 MB, one of each shape that make_program.py writes:
# one statement a line (mixed), short lines dense with keywords and numbers (dense), long
# lines of quoted strings (strings), lines of DATA numbers (data). One hyperfine run a shape,
# the commands alternating; prints each shape's ratios and kolvar's peak memory, then the
# worst ratio of each kind. kolvar runs as users run it, with its checks.
# Usage: bench/kolvar_vs_wc.sh [BUILD_DIR] [MEGABYTES] [SHAPE ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
megabytes=${2:-256}
shift $(($# > 2 ? 2 : $#))
shapes=("$@")
[ ${#shapes[@]} -gt 0 ] || shapes=(mixed dense strings data)
kolvar=$(realpath "$build/sizescan/kolvar")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for shape in "${shapes[@]}"; do
  python3 "$here/make_program.py" "$shape.bas" "$megabytes" "$shape"
  echo "== $shape: $(wc -c <"$shape.bas") bytes, $(wc -l <"$shape.bas") lines"
  # The peers' counts go to a file: GNU grep stops at the first match when its output is
  # /dev/null. kolvar's notes go to /dev/null with its result.
  hyperfine --warmup 1 --runs 5 --style basic --export-json "$shape.json" \
    -n kolvar "$kolvar $shape.bas </dev/null >/dev/null 2>&1" \
    -n "wc -w" "LC_ALL=C wc -w $shape.bas >count.txt" \
    -n "grep -c" "LC_ALL=C grep -c ' PRINT ' $shape.bas >count.txt || true"
  python3 "$here/ratios.py" "$shape.json" "kolvar:wc -w" "kolvar:grep -c" | tee -a ratios.txt
  echo "kolvar peak memory: $(python3 "$here/peak_memory.py" "$kolvar" "$shape.bas") KiB"
  rm -f "$shape.bas"
done
echo "== worst of ${shapes[*]}"
for reference in "wc -w" "grep -c"; do
  grep "^kolvar / $reference:" ratios.txt | sort -t= -k2 -n | tail -n 1
done
