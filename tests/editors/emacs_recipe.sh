#!/usr/bin/env bash
# The Emacs recipe of the README (editors/emacs/quorvane.el), run in batch:
# saving a sample program with CR LF line ends leaves exactly the bytes a run
# leaves, and saving a program that stops leaves it as it was.
# Usage: emacs_recipe.sh QUORVANE RECIPE SAMPLES_DIR
set -euo pipefail
quorvane="$1" recipe="$2" samples="$3"
scratch="$(mktemp -d /tmp/quorvane-emacs-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/edited" "$scratch/run"
ln -s "$quorvane" "$scratch/bin/quorvane"
export PATH="$scratch/bin:$PATH"
cp "$samples/CUSTLIST.PRG" "$scratch/edited/"
cp "$samples/CUSTLIST.PRG" "$scratch/run/"
printf 'IF A\r\n  X\r\nENDIF\r\nENDDO\r\n' > "$scratch/edited/BAD.PRG"
cp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"
cd "$scratch/edited"
emacs --batch -Q -l "$recipe" --eval \
  '(dolist (file (list "CUSTLIST.PRG" "BAD.PRG")) (find-file file) (set-buffer-modified-p t) (save-buffer))' \
  >/dev/null 2>&1
(cd "$scratch/run" && quorvane >/dev/null 2>&1)
status=0
cmp "$scratch/edited/CUSTLIST.PRG" "$scratch/run/CUSTLIST.PRG" || { echo "emacs: CUSTLIST.PRG differs from a run's" >&2; status=1; }
cmp "$scratch/edited/BAD.PRG" "$scratch/BAD.original" || { echo "emacs: a program that stops was changed" >&2; status=1; }
[ "$status" -eq 0 ] && echo "emacs: the recipe gives a run's bytes and keeps a program that stops"
exit "$status"
