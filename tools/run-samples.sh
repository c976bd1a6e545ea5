#!/usr/bin/env bash
# Builds Quorvane and runs it on a scratch copy of the bundled sample programs,
# then shows what it left there. The samples in the repository stay untouched.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake --preset default -S "$top" >/dev/null
cmake --build --preset default --target quorvane >/dev/null

scratch="$(mktemp -d /tmp/quorvane-samples-XXXXXX)"
cp -p "$top"/samples/* "$scratch"/
cd "$scratch"
status=0
"$top/build/default/quorvane" || status=$?
echo
echo "quorvane ended with exit status $status in $scratch:"
ls -l --time-style=+%Y-%m-%d\ %H:%M "$scratch"
exit "$status"
