#!/usr/bin/env bash
# The Emacs recipe of the README (editors/emacs/quorvane.el), run in batch:
# saving a sample program with CR LF line ends leaves exactly the bytes a run
# leaves, and saving a program that stops leaves it as it was.
# Usage: emacs_recipe.sh QUORVANE RECIPE SAMPLES_DIR
set -euo pipefail
quorvane="$1" recipe="$2" samples="$3"
source "$(dirname "$0")/editor_scratch.sh"
make_scratch "$quorvane" "$samples" CUSTLIST.PRG
make_editorconfig_program
cd "$scratch/edited"
emacs --batch -Q -l "$recipe" --eval \
  '(dolist (file (list "CUSTLIST.PRG" "BAD.PRG" "XB.PRG")) (find-file file) (set-buffer-modified-p t) (save-buffer))' \
  >/dev/null 2>&1
expect_saved_as_a_run emacs
expect_editorconfig_followed emacs
[ "$status" -eq 0 ] && echo "emacs: the recipe gives a run's bytes, follows .editorconfig and keeps a program that stops"
exit "$status"
