#!/usr/bin/env bash
# Builds the Debian package of Quorvane from a release build (the `package`
# workflow preset: configure and build `release`, then cpack -G DEB) and
# prints the package's path as the last line. Needs cmake, g++, make and
# dpkg-dev (dpkg-shlibdeps finds the package's dependencies).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
rm -f build/release/quorvane_*.deb
cmake --workflow --preset package >&2
deb="$(ls build/release/quorvane_*.deb)"
echo "$top/$deb"
