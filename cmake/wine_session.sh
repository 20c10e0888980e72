#!/usr/bin/env bash
# Starts or stops the wine session of a Windows build: a prefix of the build's own, a
# persistent wineserver for it (so that wine's background processes do not hold the test
# runner's pipes), and COM1 mapped to a fixed link that serial tests point at their
# pseudo-terminal. Only this prefix's wineserver is ever started or stopped.
# Usage: cmake/wine_session.sh start|stop BUILD_DIR
set -euo pipefail
action=$1
build=$(realpath "$2")
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
case "$action" in
  start)
    mkdir -p "$WINEPREFIX"
    wineserver -p
    /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
    /usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ \
      /d "$build/wine-com1" /f </dev/null >/dev/null 2>&1
    # The mapping takes effect in a new wine session. Its background services start now,
    # with no output of a test's to hold open.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p
    /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    # A server that is stopped lists what it still held; that is no news.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    ;;
esac
