#!/usr/bin/env bash
# The Vim recipe of the README (editors/vim/quorvane.vim), run headless in
# Vim or Neovim: saving a sample program leaves exactly the bytes a run
# leaves, and saving a program that stops leaves it as it was.
# Usage: vim_recipe.sh EDITOR QUORVANE RECIPE SAMPLES_DIR   (EDITOR: vim or nvim)
set -euo pipefail
editor="$1" quorvane="$2" recipe="$3" samples="$4"
source "$(dirname "$0")/editor_scratch.sh"
make_scratch "$quorvane" "$samples" REPORT.PRG CUSTLIST.PRG
make_editorconfig_program

cd "$scratch/edited"
commands=(-c "source $recipe" -c 'edit REPORT.PRG' -c 'write' -c 'edit CUSTLIST.PRG' -c 'write'
          -c 'edit BAD.PRG' -c 'write' -c 'edit XB.PRG' -c 'write' -c 'qall!')
case "$editor" in
  nvim) nvim --headless -u NONE -i NONE "${commands[@]}" >/dev/null 2>&1 ;;
  *) vim -u NONE -i NONE -N -es "${commands[@]}" >/dev/null 2>&1 ;;
esac
expect_saved_as_a_run "$editor"
expect_editorconfig_followed "$editor"
[ "$status" -eq 0 ] && echo "$editor: the recipe gives a run's bytes, follows .editorconfig and keeps a program that stops"
exit "$status"
