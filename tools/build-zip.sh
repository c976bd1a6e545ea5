#!/usr/bin/env bash
# Builds the Windows zip of Quorvane, quorvane-VERSION-win64.zip, from an
# optimised cross build of the program alone (the `zip` workflow preset:
# configure and build `windows-release`, then cpack -G ZIP) and prints the
# zip's path as the last line. Needs cmake, make, groff (the manual as text)
# and MinGW-w64: ./tools/install-build-deps.sh g++-mingw-w64-x86-64-posix
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
rm -f build/windows-release/quorvane-*-win64.zip
cmake --workflow --preset zip >&2
zip="$(ls build/windows-release/quorvane-*-win64.zip)"
echo "$top/$zip"
