#!/usr/bin/env bash
# The test command: installs what the build and the tests need (only what is
# missing; packages named on the command line too), then builds the `default`
# preset and runs the whole test suite (`cmake --workflow --preset test`).
# With MinGW-w64 and Wine installed the end-to-end tests run quorvane.exe
# under Wine as well:
#   tools/run-tests.sh googletest g++-mingw-w64-x86-64-posix wine wine64
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-build-deps.sh" "$@"
# Presets are read from the current directory.
cd "$top"
cmake --workflow --preset test
