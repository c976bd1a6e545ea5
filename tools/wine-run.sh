#!/bin/sh
# Runs a Windows program of the cross-compiled build under Wine: the
# CMAKE_CROSSCOMPILING_EMULATOR of cmake/mingw-w64-x86_64.cmake, so ctest and
# the test discovery go through here. `wine-run.sh --prepare` makes the Wine
# prefix and starts the server; `wine-run.sh --stop` stops the server.
#
# The server is started persistent and detached, its standard handles on
# /dev/null, and so are the prefix's own processes (wineboot starts them): a
# server or a device process started by the first program would inherit
# that program's pipes and keep whoever reads them (ctest, the build) waiting.
export WINEDEBUG=-all
# One prefix per user, also where HOME is not set (as under some CI runners).
export WINEPREFIX="${WINEPREFIX:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.wine}"
# No .NET or HTML engine: console programs need neither, and a new prefix
# would otherwise try to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# `wineserver -p` ends with 0 when it started the server, and otherwise
# leaves the running one alone.
start_server() {
  if wineserver -p </dev/null >/dev/null 2>&1; then
    wine wineboot </dev/null >/dev/null 2>&1
  fi
}

case "${1:-}" in
  --prepare)
    start_server
    wine wineboot </dev/null >/dev/null 2>&1
    exit $?
    ;;
  --stop)
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1  # until it is gone, so no program meets a dying one
    exit 0
    ;;
esac
start_server
exec wine "$@"
