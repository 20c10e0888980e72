#!/usr/bin/env bash
# Starts, checks or stops the wine session of a Windows build: a prefix of the build's own, a
# persistent wineserver for it (so that wine's background processes do not hold the test
# runner's pipes), and its serial ports kept away from the machine's own serial devices:
# COM1 leads to a fixed link that serial tests point at their pseudo-terminal, COM2 to COM255
# lead to a path that does not exist, and every other port link wine made is removed. The
# session refuses to start while any port of the prefix still leads to a device. Only this
# prefix's wineserver is ever started or stopped.
# Usage: cmake/wine_session.sh start|check|stop BUILD_DIR
set -euo pipefail
action=$1
build=$(realpath "$2")
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
test_link="$build/wine-com1"  # the tests point it at their pseudo-terminal
no_port="$build/wine-no-port" # never created: a port that leads here opens nothing

# Writes the registry's port table: COM1 to the test's link, every other number that wine
# takes from the registry (it takes numbers below 256) to the missing path, so that no
# serial device wine detects is given one of them.
write_port_table() {
  local table="$build/wine-ports.reg"
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    printf '"COM1"="%s"\r\n' "$test_link"
    for number in $(seq 2 255); do printf '"COM%d"="%s"\r\n' "$number" "$no_port"; done
  } >"$table"
  /usr/lib/wine/wine64 reg import "$table" </dev/null >/dev/null 2>&1
  rm -f "$table"
}

# Removes every port link of the prefix that leads neither to the test's link nor to the
# missing path (wine places devices it detects up to COM256, beyond the registry's reach).
remove_foreign_port_links() {
  local link
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -e "$link" ] || [ -L "$link" ] || continue
    case "$(readlink "$link" || true)" in
      "$test_link" | "$no_port") ;;
      *) rm -f "$link" ;;
    esac
  done
}

# Says every port link that could reach a device of this machine, and fails when there is
# one: a link must lead to the test's link or to the missing path; the missing path must not
# exist; the test's link may lead only to a pseudo-terminal (the test's own).
check_port_links() {
  local link target resolved bad=0
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -e "$link" ] || [ -L "$link" ] || continue
    target=$(readlink "$link" || true)
    resolved=$(readlink -f "$link" || true)
    case "$target" in
      "$no_port")
        if [ -e "$no_port" ] || [ -L "$no_port" ]; then
          echo "wine session: ${link##*/} leads to $resolved, which must not exist" >&2
          bad=1
        fi
        ;;
      "$test_link")
        if [ -e "$resolved" ] && [[ "$resolved" != /dev/pts/* ]]; then
          echo "wine session: ${link##*/} leads to $resolved, not to a test's pseudo-terminal" >&2
          bad=1
        fi
        ;;
      *)
        echo "wine session: ${link##*/} leads to ${resolved:-$target}" >&2
        bad=1
        ;;
    esac
  done
  return "$bad"
}

stop_server() {
  # A server that is stopped lists what it still held; that is no news.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}

case "$action" in
  start)
    mkdir -p "$WINEPREFIX"
    rm -f "$test_link" # an earlier run's link may lead to a terminal that is someone else's now
    wineserver -p >/dev/null 2>&1
    /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
    write_port_table
    # The mapping takes effect in a new wine session. Its background services start now,
    # with no output of a test's to hold open.
    stop_server
    wineserver -p >/dev/null 2>&1
    /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
    remove_foreign_port_links
    if ! check_port_links; then
      echo "wine session: not started: a serial port of $WINEPREFIX could reach a device" >&2
      stop_server
      exit 1
    fi
    ;;
  check)
    check_port_links
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|check|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
