#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its seed corpus.
# Usage: fuzz/run_all.sh BUILD_DIR SECONDS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
seconds=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for binary in "$build"/fuzz/fuzz_*; do
  name=$(basename "$binary")
  mkdir -p "$work/$name/corpus"
  cp -r "$here/corpus/$name/." "$work/$name/corpus/" 2>/dev/null || true
  echo "== $name for $seconds s"
  (cd "$work/$name" && "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus 2>&1 | tail -n 12)
done
echo "fuzz targets ran clean"
