#!/usr/bin/env bash
# Builds the VS Code extension of editors/vscode into a .vsix: its npm
# packages exactly as package-lock.json pins them (npm ci), its own test
# (against the built quorvane too when one is named), then vsce. Checks the
# file list: the extension's files and its one runtime package, no test, no
# build tool. Prints the .vsix's path on its last line.
#
#   tools/build-vsix.sh [QUORVANE_BINARY]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-}"
if [ -n "$binary" ]; then binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"; fi
cd "$top/editors/vscode"
npm ci --no-audit --no-fund --loglevel=error
QUORVANE_BINARY="$binary" npm test --silent

out="$top/build/vscode"
mkdir -p "$out"
version="$(node -p "require('./package.json').version")"
vsix="$out/quorvane-$version.vsix"
cp "$top/LICENSE" LICENSE  # the project's, shipped in the package
trap 'rm -f "$top/editors/vscode/LICENSE"' EXIT
rm -f "$vsix"
npx --no-install vsce package --allow-missing-repository --out "$vsix" >&2

listing="$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$vsix")"
status=0
for wanted in extension.vsixmanifest extension/package.json extension/extension.js extension/startup.js \
              extension/language-configuration.json extension/readme.md extension/LICENSE.txt \
              extension/node_modules/vscode-languageclient/package.json \
              extension/node_modules/vscode-languageclient/node.js; do
  grep -qxF "$wanted" <<<"$listing" || { echo "$vsix lacks $wanted" >&2; status=1; }
done
if grep -E '^extension/(test/|node_modules/@vscode/|node_modules/\.bin/)|\.vsix$' <<<"$listing" >&2; then
  echo "$vsix holds the above, which are not for users" >&2
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"
echo "$vsix ($(stat -c %s "$vsix") bytes): $(grep -c . <<<"$listing") files," \
     "$(grep -c '^extension/node_modules/' <<<"$listing") of them in node_modules:" >&2
grep -v '^extension/node_modules/' <<<"$listing" >&2
echo "$vsix"
