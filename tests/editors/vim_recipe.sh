#!/usr/bin/env bash
# The Vim recipe of the README (editors/vim/quorvane.vim), run headless in
# Vim or Neovim: saving a sample program leaves exactly the bytes a run
# leaves, and saving a program that stops leaves it as it was.
# Usage: vim_recipe.sh EDITOR QUORVANE RECIPE SAMPLES_DIR   (EDITOR: vim or nvim)
set -euo pipefail
editor="$1" quorvane="$2" recipe="$3" samples="$4"
scratch="$(mktemp -d /tmp/quorvane-vim-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/edited" "$scratch/run"
ln -s "$quorvane" "$scratch/bin/quorvane"
export PATH="$scratch/bin:$PATH"
cp "$samples/REPORT.PRG" "$samples/CUSTLIST.PRG" "$scratch/edited/"
cp "$samples/REPORT.PRG" "$samples/CUSTLIST.PRG" "$scratch/run/"
printf 'IF A\r\n  X\r\nENDIF\r\nENDDO\r\n' > "$scratch/edited/BAD.PRG"
cp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"

cd "$scratch/edited"
commands=(-c "source $recipe" -c 'edit REPORT.PRG' -c 'write' -c 'edit CUSTLIST.PRG' -c 'write'
          -c 'edit BAD.PRG' -c 'write' -c 'qall!')
case "$editor" in
  nvim) nvim --headless -u NONE -i NONE "${commands[@]}" >/dev/null 2>&1 ;;
  *) vim -u NONE -i NONE -N -es "${commands[@]}" >/dev/null 2>&1 ;;
esac
(cd "$scratch/run" && quorvane >/dev/null 2>&1)
status=0
for name in REPORT.PRG CUSTLIST.PRG; do
  if ! cmp "$scratch/edited/$name" "$scratch/run/$name"; then
    echo "$editor: $name saved through the recipe differs from a run's" >&2
    status=1
  fi
done
if ! cmp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"; then
  echo "$editor: a program that stops was changed by saving it" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "$editor: the recipe gives a run's bytes and keeps a program that stops"
exit "$status"
