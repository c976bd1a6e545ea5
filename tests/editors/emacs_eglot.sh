#!/usr/bin/env bash
# The Emacs recipe of docs/language-server.md (editors/emacs/quorvane-eglot.el),
# run in batch with Eglot: saving a sample program through the language
# server leaves exactly the bytes a run leaves; a program that stops is saved
# unchanged, and Flymake shows its stop as an error at its line.
# Usage: emacs_eglot.sh QUORVANE RECIPE DRIVER SAMPLES_DIR
set -euo pipefail
quorvane="$1" recipe="$2" driver="$3" samples="$4"
scratch="$(mktemp -d /tmp/quorvane-eglot-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/edited" "$scratch/run" "$scratch/home"
ln -s "$quorvane" "$scratch/bin/quorvane"
export PATH="$scratch/bin:$PATH" HOME="$scratch/home"
cp "$samples/CUSTLIST.PRG" "$samples/ORDERS.PRG" "$scratch/edited/"
cp "$samples/CUSTLIST.PRG" "$samples/ORDERS.PRG" "$scratch/run/"
printf 'IF A\r\n  X\r\nENDIF\r\nENDDO\r\n' > "$scratch/edited/BAD.PRG"
cp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"

cd "$scratch/edited"
# -q, not -Q: Debian's site start-up puts the elpa-eglot package on the load path.
timeout 120 emacs --batch -q -l "$recipe" -l "$driver" >"$scratch/emacs.log" 2>&1 ||
  { echo "emacs failed:"; cat "$scratch/emacs.log"; exit 1; } >&2
(cd "$scratch/run" && quorvane >/dev/null 2>&1)
status=0
for name in CUSTLIST.PRG ORDERS.PRG; do
  if cmp -s "$scratch/run/$name" "$samples/$name"; then
    echo "a run left $name as it was: the test shows nothing" >&2
    status=1
  fi
  if ! cmp "$scratch/edited/$name" "$scratch/run/$name"; then
    echo "emacs: $name saved through the language server differs from a run's" >&2
    status=1
  fi
done
if ! cmp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"; then
  echo "emacs: a program that stops was changed by saving it" >&2
  status=1
fi
expected='diagnostic 4 eglot-error quorvane: ENDDO closes a block that is not open'
if [ "$(cat "$scratch/edited/result.txt" 2>/dev/null)" != "$expected" ]; then
  echo "emacs: what the driver saw:" >&2
  cat "$scratch/edited/result.txt" >&2 || true
  echo "expected: $expected" >&2
  cat "$scratch/emacs.log" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "emacs: the language server through Eglot formats on save as a run does and marks the stop"
exit "$status"
