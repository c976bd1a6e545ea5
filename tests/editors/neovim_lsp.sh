#!/usr/bin/env bash
# The Neovim recipe of docs/language-server.md (editors/neovim/quorvane-lsp.lua),
# run headless: saving a sample program through the language server leaves
# exactly the bytes a run leaves; a program that stops is saved unchanged,
# and its stop is an error diagnostic at its line, read through
# vim.diagnostic.get.
# Usage: neovim_lsp.sh QUORVANE RECIPE DRIVER SAMPLES_DIR
set -euo pipefail
quorvane="$1" recipe="$2" driver="$3" samples="$4"
source "$(dirname "$0")/editor_scratch.sh"
make_scratch "$quorvane" "$samples" CUSTLIST.PRG ORDERS.PRG
make_line_end_programs

cd "$scratch/edited"
XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache" \
  timeout 60 nvim --headless -u NONE -i NONE -c "luafile $recipe" -c "luafile $driver" -c 'qall!' >"$scratch/nvim.log" 2>&1 ||
  { echo "nvim failed:"; cat "$scratch/nvim.log"; exit 1; } >&2
expect_saved_as_a_run nvim
expect_line_ends_kept nvim
expected='diagnostic 3 1 ENDDO closes a block that is not open
shown LSP[quorvane][Warning] quorvane: BAD.PRG is not formatted: line 4: ENDDO closes a block that is not open'
if [ "$(cat "$scratch/edited/result.txt")" != "$expected" ]; then
  echo "nvim: what the driver saw:" >&2
  cat "$scratch/edited/result.txt" >&2
  echo "expected: $expected" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "nvim: the language server formats on save as a run does and marks the stop"
exit "$status"
