#!/usr/bin/env bash
# Installs what building the program needs (only what is missing), builds
# Quorvane and runs it on a scratch copy of the bundled sample programs, then
# shows what it left there and whether each file came out as samples/expected/
# says. The samples in the repository stay untouched.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-build-deps.sh" --program
# The release build: the program alone, which needs no test library. Presets
# are read from the current directory.
cd "$top"
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null  # the program and the manual page an install takes

scratch="$(mktemp -d /tmp/quorvane-samples-XXXXXX)"
# Only the programs: samples/expected/ holds the bytes a run should leave.
find "$top/samples" -maxdepth 1 -type f -iname '*.prg' -exec cp -p -t "$scratch" {} +
cd "$scratch"
status=0
"$top/build/release/quorvane" || status=$?
echo
echo "quorvane ended with exit status $status in $scratch:"
ls -l --time-style=+%Y-%m-%d\ %H:%M "$scratch"
for expected in "$top"/samples/expected/*; do
  name="$(basename "$expected")"
  if cmp -s "$expected" "$scratch/$name"; then
    echo "$name: as in samples/expected"
  else
    echo "$name: differs from samples/expected"
  fi
done
echo
echo "The program is $top/build/release/quorvane; to have it on PATH as quorvane:"
echo "  cmake --install $top/build/release --prefix ~/.local"
exit "$status"
