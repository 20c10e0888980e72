#!/usr/bin/env bash
# brisko and omblet on a 256 MB program text (CR LF) and its LF-only twin, against tr,
# dos2unix and unix2dos in one hyperfine run; prints the ratios and the peak memory.
# Usage: bench/convert_vs_peers.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
megabytes=${2:-256}
brisko=$(realpath "$build/lineconv/brisko")
omblet=$(realpath "$build/crstrip/omblet")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/make_program.py" dos.bas "$megabytes"
python3 "$here/make_program.py" unix.bas "$megabytes" lf
# Each tool writes a new file; the outputs are removed before every run so nobody is asked.
hyperfine --warmup 1 --runs 5 --style basic --export-json times.json \
  --prepare 'rm -f dos.TXT dos.txt unix.BAS out.tr out.d2u out.u2d' \
  -n "brisko CRLF" "$brisko dos.bas </dev/null >/dev/null" \
  -n "tr -d" "tr -d '\r' <dos.bas >out.tr" \
  -n "dos2unix -n" "dos2unix -q -n dos.bas out.d2u" \
  -n "brisko LF" "$brisko unix.bas </dev/null >/dev/null" \
  -n "unix2dos -n" "unix2dos -q -n unix.bas out.u2d" \
  -n "omblet" "$omblet dos.bas </dev/null >/dev/null"
python3 "$here/ratios.py" times.json "brisko CRLF:tr -d" "brisko CRLF:dos2unix -n" \
  "brisko LF:unix2dos -n" "omblet:tr -d"
rm -f dos.TXT dos.txt unix.BAS
echo "brisko peak memory: $(python3 "$here/peak_memory.py" "$brisko" dos.bas) KiB"
echo "omblet peak memory: $(python3 "$here/peak_memory.py" "$omblet" dos.bas) KiB"
