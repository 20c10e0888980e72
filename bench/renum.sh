#!/usr/bin/env bash
# renum on a program as large as a 32 KB card holds (31 KB): the whole renumbering with the
# file replaced, and with --dry-run, in one hyperfine run; prints the times.
# Usage: bench/renum.sh [BUILD_DIR] [KILOBYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
kilobytes=${2:-31}
renum=$(realpath "$build/renum/renum")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_program.py" "$work/one.bas" "$(python3 -c "print($kilobytes / 1024)")"
cd "$work"
echo "program: $(stat -c %s one.bas) bytes, $(grep -c $'\r' one.bas) lines"
hyperfine --warmup 3 --runs 30 --style basic -N \
  --prepare 'cp one.bas P.BAS' \
  -n "renum (replaces the file)" "sh -c 'echo y | $renum --start 100 --step 5 P.BAS >/dev/null'" \
  -n "renum --dry-run" "$renum --dry-run --start 100 --step 5 one.bas"
