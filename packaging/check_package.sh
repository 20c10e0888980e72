#!/usr/bin/env bash
# Checks what a packager and a new user get: the manual pages lint clean, a plain Release
# build installs them, the Debian package unpacks and its programs run from where they lie,
# and lintian finds no error. Usage: packaging/check_package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1

for page in man/*.1; do
  mandoc -T lint -W warning "$page"
  groff -ww -z -man "$page"
  MANWIDTH=80 man -l "$page" >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/install" >/dev/null
# The programs of programs.txt: the first word of each line that is no comment.
programs=$(awk '!/^[[:space:]]*(#|$)/ { print $1 }' programs.txt)
for program in $programs; do
  test -x "$work/install/bin/$program"
  test -f "$work/install/share/man/man1/$program.1.gz"
done

(cd "$build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
deb=$(ls "$build"/pc1360kit_*.deb)
dpkg-deb -x "$deb" "$work/unpacked"
for program in $programs; do
  "$work/unpacked/usr/bin/$program" --version | grep -qx "$program (pc1360kit) 1.0.0"
done
(cd "$work" && "$work/unpacked/usr/bin/kolvar" "$work/unpacked/usr/share/doc/pc1360kit/examples/DICE.BAS" \
  | grep -q "done: 183 bytes on PC-1360; 11 commands were detected!")
lintian --fail-on error --suppress-tags binary-has-unneeded-section "$deb"
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, checks passed"
