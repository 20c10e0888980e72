#!/usr/bin/env bash
# kolvar on 3,000 small BASIC programs in one run against `wc -w` on the same files, and
# brisko and omblet on 2,000 small CR LF files against `dos2unix -n` (once, with all the file
# pairs) and `tr -d '\r'` (once per file), in one hyperfine run each with the commands
# alternating; every peer with LC_ALL=C. Prints the ratios.
# Usage: bench/many_files.sh [BUILD_DIR] [KOLVAR_FILES] [CONVERTER_FILES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
programs=${2:-3000}
texts=${3:-2000}
kolvar=$(realpath "$build/sizescan/kolvar")
brisko=$(realpath "$build/lineconv/brisko")
omblet=$(realpath "$build/crstrip/omblet")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/programs" "$work/texts"

# Small programs of 1 to 3 KB, as people keep them: one file a program.
python3 "$here/make_program.py" "$work/one.bas" 2
python3 - "$work" "$programs" "$texts" <<'PY'
import random, sys
work, programs, texts = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = open(f"{work}/one.bas", newline="").read().split("\r\n")
rnd = random.Random(1360)
for folder, count in (("programs", programs), ("texts", texts)):
    for i in range(count):
        start = rnd.randrange(0, len(lines) - 200)
        body = "\r\n".join(lines[start:start + rnd.randrange(40, 120)]) + "\r\n"
        open(f"{work}/{folder}/P{i:04d}.dos", "w", newline="").write(body)
PY

cd "$work/programs"
hyperfine --warmup 1 --runs 5 --style basic --export-json "$work/kolvar.json" \
  --prepare 'rm -f prglist.txt' \
  -n kolvar "$kolvar *.dos </dev/null >/dev/null" \
  -n "wc -w" "LC_ALL=C wc -w *.dos >../count.txt"
python3 "$here/ratios.py" "$work/kolvar.json" "kolvar:wc -w"

cd "$work/texts"
pairs=$(for f in *.dos; do printf '%s %s ' "$f" "${f%.dos}.d2u"; done)
# Each tool writes new files; the outputs are removed before every run so nobody is asked.
hyperfine --warmup 1 --runs 5 --style basic --export-json "$work/convert.json" \
  --prepare 'rm -f *.TXT *.txt *.d2u *.tr' \
  -n brisko "$brisko *.dos </dev/null >/dev/null" \
  -n omblet "$omblet *.dos </dev/null >/dev/null" \
  -n "dos2unix -n" "LC_ALL=C dos2unix -q -n $pairs" \
  -n "tr -d" "for f in *.dos; do LC_ALL=C tr -d '\r' <\"\$f\" >\"\$f.tr\"; done"
python3 "$here/ratios.py" "$work/convert.json" "brisko:dos2unix -n" "brisko:tr -d" \
  "omblet:dos2unix -n" "omblet:tr -d"
