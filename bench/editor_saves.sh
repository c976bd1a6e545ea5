#!/usr/bin/env bash
# Times a save through the editor recipes of docs/language-server.md, as a
# user saves: Neovim (editors/neovim/quorvane-lsp.lua) and Emacs with Eglot
# (editors/emacs/quorvane-eglot.el), each on a generated dBASE program of
# 10,000 and 100,000 lines (CR LF ends, badly indented), from the save
# command to the file written: the formatting request, the edits applied,
# the write. Prints the seconds of each and whether the file saved holds a
# run's bytes; asserts nothing about time.
#
#   bench/editor_saves.sh QUORVANE BENCH_CORPUS [LINES...]
#
# QUORVANE is the program to serve the editors, BENCH_CORPUS the built
# quorvane_bench_corpus (build/release/bench/).
set -euo pipefail
quorvane="$(realpath "$1")" corpus="$(realpath "$2")"
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000)
top="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d /tmp/quorvane-saves-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/home"
ln -s "$quorvane" "$scratch/bin/quorvane"
export PATH="$scratch/bin:$PATH" HOME="$scratch/home" XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache"

cat >"$scratch/save.lua" <<'LUA'
-- Opens PROGRAM.PRG, waits for the server, saves it; writes the seconds of the save to seconds.txt.
vim.cmd('edit PROGRAM.PRG')
vim.wait(30000, function()
  for _, client in pairs(vim.lsp.buf_get_clients(0)) do
    if client.initialized then return true end
  end
  return false
end, 10)
local start = vim.loop.hrtime()
vim.cmd('write')
vim.fn.writefile({ string.format('%.2f', (vim.loop.hrtime() - start) / 1e9) }, 'seconds.txt')
vim.cmd('qall!')
LUA
cat >"$scratch/save.el" <<'ELISP'
;; Opens PROGRAM.PRG, connects, saves it; writes the seconds of the save to seconds.txt.
(find-file "PROGRAM.PRG")
(run-hooks 'post-command-hook)
(let ((tries 0))
  (while (and (not (and (eglot-current-server) eglot--managed-mode)) (< tries 600))
    (accept-process-output nil 0.05)
    (setq tries (1+ tries))))
(set-buffer-modified-p t)
(let ((start (float-time)))
  (save-buffer)
  (with-temp-file "seconds.txt" (insert (format "%.2f\n" (- (float-time) start)))))
(kill-emacs 0)
ELISP

printf '%-8s %-9s %10s  %s\n' editor lines seconds "a run's bytes"
for lines in "${sizes[@]}"; do
  work="$scratch/$lines"
  mkdir -p "$work/program" "$work/run"
  "$corpus" "$work/program" 1 $((lines * 30)) >/dev/null
  cp "$work/program/PROG00001.PRG" "$work/run/PROGRAM.PRG"
  (cd "$work/run" && quorvane >/dev/null 2>&1)
  for editor in nvim emacs; do
    command -v "$editor" >/dev/null || continue
    edited="$work/$editor"
    mkdir -p "$edited"
    cp "$work/program/PROG00001.PRG" "$edited/PROGRAM.PRG"
    rm -f "$edited/seconds.txt"
    if [ "$editor" = nvim ]; then
      (cd "$edited" && timeout 3600 nvim --headless -u NONE -i NONE -c "luafile $top/editors/neovim/quorvane-lsp.lua" \
        -c "luafile $scratch/save.lua" >/dev/null 2>&1) || true
    else
      (cd "$edited" && timeout 3600 emacs --batch -q -l "$top/editors/emacs/quorvane-eglot.el" -l "$scratch/save.el" \
        >/dev/null 2>&1) || true
    fi
    same=no
    cmp -s "$edited/PROGRAM.PRG" "$work/run/PROGRAM.PRG" && same=yes
    printf '%-8s %-9s %10s  %s\n' "$editor" "$lines" "$(cat "$edited/seconds.txt" 2>/dev/null || echo failed)" "$same"
  done
done
