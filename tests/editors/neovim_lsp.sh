#!/usr/bin/env bash
# The Neovim recipe of docs/language-server.md (editors/neovim/quorvane-lsp.lua),
# run headless: saving a sample program through the language server leaves
# exactly the bytes a run leaves; a program that stops is saved unchanged,
# and its stop is an error diagnostic at its line, read through
# vim.diagnostic.get.
# Usage: neovim_lsp.sh QUORVANE RECIPE DRIVER SAMPLES_DIR
set -euo pipefail
quorvane="$1" recipe="$2" driver="$3" samples="$4"
scratch="$(mktemp -d /tmp/quorvane-nvim-lsp-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/edited" "$scratch/run"
ln -s "$quorvane" "$scratch/bin/quorvane"
export PATH="$scratch/bin:$PATH"
cp "$samples/CUSTLIST.PRG" "$samples/ORDERS.PRG" "$scratch/edited/"
cp "$samples/CUSTLIST.PRG" "$samples/ORDERS.PRG" "$scratch/run/"
printf 'IF A\r\n  X\r\nENDIF\r\nENDDO\r\n' > "$scratch/edited/BAD.PRG"
cp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"

cd "$scratch/edited"
XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache" \
  timeout 60 nvim --headless -u NONE -i NONE -c "luafile $recipe" -c "luafile $driver" -c 'qall!' >"$scratch/nvim.log" 2>&1 ||
  { echo "nvim failed:"; cat "$scratch/nvim.log"; exit 1; } >&2
(cd "$scratch/run" && quorvane >/dev/null 2>&1)
status=0
for name in CUSTLIST.PRG ORDERS.PRG; do
  if cmp -s "$scratch/run/$name" "$samples/$name"; then
    echo "a run left $name as it was: the test shows nothing" >&2
    status=1
  fi
  if ! cmp "$scratch/edited/$name" "$scratch/run/$name"; then
    echo "nvim: $name saved through the language server differs from a run's" >&2
    status=1
  fi
done
if ! cmp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"; then
  echo "nvim: a program that stops was changed by saving it" >&2
  status=1
fi
expected='diagnostic 3 1 ENDDO closes a block that is not open'
if [ "$(cat "$scratch/edited/result.txt")" != "$expected" ]; then
  echo "nvim: what the driver saw:" >&2
  cat "$scratch/edited/result.txt" >&2
  echo "expected: $expected" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "nvim: the language server formats on save as a run does and marks the stop"
exit "$status"
