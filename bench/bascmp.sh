#!/usr/bin/env bash
# bascmp on two programs as large as a 32 KB card holds (31 KB each), the second the first as
# the pocket computer lists it (keywords spelt out, its own blanks), against kolvar on the
# first and cmp on the two, in one hyperfine run; then bascmp's peak memory.
# Usage: bench/bascmp.sh [BUILD_DIR] [KILOBYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
kilobytes=${2:-31}
bascmp=$(realpath "$build/compare/bascmp")
kolvar=$(realpath "$build/sizescan/kolvar")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_program.py" "$work/one.bas" "$(python3 -c "print($kilobytes / 1024)")"
cd "$work"
# The listing's form: a blank after each line number and each keyword the shapes use, CR ends.
python3 - <<'PY'
import re
text = open("one.bas", newline="").read().replace("\r\n", "\r")
open("two.bas", "w", newline="").write(re.sub(r"(PRINT|GOTO|GOSUB|THEN|NEXT) ?", r"\1 ", text))
PY
echo "programs: $(stat -c %s one.bas) and $(stat -c %s two.bas) bytes, $(grep -c $'\r' one.bas) lines"
"$bascmp" --quiet one.bas two.bas && echo "bascmp: the same program" || echo "bascmp: they differ"
hyperfine --warmup 3 --runs 30 --style basic -N -i \
  -n bascmp "$bascmp one.bas two.bas" -n kolvar "$kolvar one.bas" -n cmp "cmp one.bas two.bas"
echo "bascmp peak memory: $( (/usr/bin/time -f %M "$bascmp" one.bas two.bas >/dev/null) 2>&1 | tail -1) KiB"
