#!/usr/bin/env bash
# The Emacs recipe of docs/language-server.md (editors/emacs/quorvane-eglot.el),
# run in batch with Eglot: saving a sample program through the language
# server leaves exactly the bytes a run leaves; a program that stops is saved
# unchanged, and Flymake shows its stop as an error at its line.
# Usage: emacs_eglot.sh QUORVANE RECIPE DRIVER SAMPLES_DIR
set -euo pipefail
quorvane="$1" recipe="$2" driver="$3" samples="$4"
source "$(dirname "$0")/editor_scratch.sh"
make_scratch "$quorvane" "$samples" CUSTLIST.PRG ORDERS.PRG
make_line_end_programs
# Accented letters of code page 437 (\202 e acute, \212 e grave, \205 a grave): read and saved as CP437.
printf 'IF A\r\n? "\202l\212ve"\r\n  ? "d\202j\205"\r\nENDIF\r\n' >"$scratch/edited/CP437.PRG"
printf 'IF A\r\n   ? "\202l\212ve"\r\n   ? "d\202j\205"\r\nENDIF\r\n' >"$scratch/expected/CP437.PRG"
line_end_programs+=(CP437.PRG)
export HOME="$scratch/home"

cd "$scratch/edited"
# -q, not -Q: Debian's site start-up puts the elpa-eglot package on the load path.
timeout 120 emacs --batch -q -l "$recipe" -l "$driver" >"$scratch/emacs.log" 2>&1 ||
  { echo "emacs failed:"; cat "$scratch/emacs.log"; exit 1; } >&2
expect_saved_as_a_run emacs
expect_line_ends_kept emacs
expected='diagnostic 4 eglot-error quorvane: ENDDO closes a block that is not open
shown Server reports (type=2): quorvane: BAD.PRG is not formatted: line 4: ENDDO closes a block that is not open'
if [ "$(cat "$scratch/edited/result.txt" 2>/dev/null)" != "$expected" ]; then
  echo "emacs: what the driver saw:" >&2
  cat "$scratch/edited/result.txt" >&2 || true
  echo "expected: $expected" >&2
  cat "$scratch/emacs.log" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "emacs: the language server through Eglot formats on save as a run does and marks the stop"
exit "$status"
