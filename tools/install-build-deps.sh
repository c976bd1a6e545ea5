#!/usr/bin/env bash
# Installs with apt-get the Debian packages that building Quorvane and running
# its tests need, plus any package named on the command line (CI adds the
# fuzzing and packaging tools). With --program first, only what building the
# program alone needs (tools/run-samples.sh). Only what is missing is
# installed; as root directly, otherwise through sudo.
set -euo pipefail

packages=(cmake g++ make nlohmann-json3-dev libeditorconfig-dev editorconfig pkg-config libgtest-dev libgmock-dev libvterm-dev groff-base git patch acl)
if [ "${1:-}" = --program ]; then
  shift
  packages=(cmake g++ make nlohmann-json3-dev libeditorconfig-dev)
fi
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-build-deps.sh: needs root to install ${missing[*]}: run it as root, or install sudo" >&2
  exit 1
fi
echo "install-build-deps.sh: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
