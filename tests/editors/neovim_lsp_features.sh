#!/usr/bin/env bash
# The Neovim recipe of docs/language-server.md with the requests beyond
# formatting, headless under --dialect xbase: the document symbols of a
# program as Neovim lists them, and the quick fix of a stop chosen through
# vim.lsp.buf.code_action, after which the program saves re-indented, as a
# run leaves it.
# Usage: neovim_lsp_features.sh QUORVANE RECIPE DRIVER SAMPLES_DIR
set -euo pipefail
quorvane="$1" recipe="$2" driver="$3" samples="$4"
source "$(dirname "$0")/editor_scratch.sh"
make_scratch "$quorvane" "$samples"
printf 'FUNCTION Main\r\n? Total( 2 )\r\nRETURN NIL\r\n\r\nSTATIC FUNCTION Total( n )\r\nRETURN n * 2\r\n\r\nCLASS Point\r\nDATA x\r\nENDCLASS\r\n' \
  >"$scratch/edited/SYMBOLS.PRG"
printf 'IF lOk\r\n  DO WHILE .T.\r\n? 1\r\nENDIF\r\n' >"$scratch/edited/FIX.PRG"
# The fix puts ENDDO before the ENDIF; the save re-indents the whole.
printf 'IF lOk\r\n   DO WHILE .T.\r\n      ? 1\r\n   ENDDO\r\nENDIF\r\n' >"$scratch/FIX.expected"

cd "$scratch/edited"
XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache" \
  timeout 60 nvim --headless -u NONE -i NONE -c "let g:quorvane_dialect = 'xbase'" -c "luafile $recipe" \
  -c "luafile $driver" -c 'qall!' >"$scratch/nvim.log" 2>&1 ||
  { echo "nvim failed:"; cat "$scratch/nvim.log"; exit 1; } >&2
status=0
expected='symbol 1 [Function] Main
symbol 5 [Function] Total
symbol 8 [Class] Point
diagnostic 3 ENDIF closes the DO WHILE of line 2
offered Insert ENDDO to close the DO WHILE of line 2
diagnostics after the fix 0'
if [ "$(cat "$scratch/edited/result.txt")" != "$expected" ]; then
  echo "nvim: what the driver saw:" >&2
  cat "$scratch/edited/result.txt" >&2
  echo "expected: $expected" >&2
  status=1
fi
if ! cmp "$scratch/edited/FIX.PRG" "$scratch/FIX.expected"; then
  echo "nvim: FIX.PRG after the fix and the save:" >&2
  od -c "$scratch/edited/FIX.PRG" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "nvim: the outline and a stop's quick fix work through Neovim's own handling"
exit "$status"
