#!/usr/bin/env bash
# renum on a program as large as a 32 KB card holds (31 KB): the whole renumbering with the
# file replaced, and with --dry-run, in one hyperfine run; then renum against kolvar on files
# that show whether time stays linear in a line (a 1 MB line of statements, with and without
# strings), and renum's peak memory on those and on a program of 65,000 short lines. A dry run
# makes no new file: it tells what would change.
# Usage: bench/renum.sh [BUILD_DIR] [KILOBYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
kilobytes=${2:-31}
renum=$(realpath "$build/renum/renum")
kolvar=$(realpath "$build/sizescan/kolvar")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_program.py" "$work/one.bas" "$(python3 -c "print($kilobytes / 1024)")"
cd "$work"
echo "program: $(stat -c %s one.bas) bytes, $(grep -c $'\r' one.bas) lines"
hyperfine --warmup 3 --runs 30 --style basic -N \
  --prepare 'cp one.bas P.BAS' \
  -n "renum (replaces the file)" "sh -c 'echo y | $renum --start 100 --step 5 P.BAS >/dev/null'" \
  -n "renum --dry-run" "$renum --dry-run --start 100 --step 5 one.bas"
python3 - <<'PY'
statements = "PRINT A:GOTO 1:"
open("line.bas", "w", newline="").write("1 " + statements * (1_000_000 // len(statements)) + "END\r\n")
strings = 'PRINT "A:B":GOTO 1:'
open("strings.bas", "w", newline="").write("1 " + strings * (1_000_000 // len(strings)) + "END\r\n")
open("short.bas", "w", newline="").write("".join(f"{n} A=1:GOTO {n}\r\n" for n in range(1, 65001)))
PY
for file in line.bas strings.bas; do
  echo "one line of $(stat -c %s $file) bytes ($file): renum --dry-run against kolvar"
  hyperfine --warmup 5 --runs 30 --style basic -N -n renum "$renum --dry-run $file" \
    -n kolvar "$kolvar $file"
done
# short.bas from 2 on, a step of 1: 65,000 new numbers that fit below 65279.
for file in line.bas strings.bas short.bas; do
  peak=$( (/usr/bin/time -f %M "$renum" --dry-run --start 2 --step 1 "$file" >/dev/null) 2>&1 |
    tail -1)
  echo "renum --dry-run --start 2 --step 1 $file ($(stat -c %s $file) bytes): peak $peak KiB"
done
