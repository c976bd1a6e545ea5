#!/usr/bin/env bash
# The hooks of .pre-commit-hooks.yaml in pre-commit itself, in a scratch git
# repository, with no network: the hooks file is committed into a scratch
# hook repository that the project's .pre-commit-config.yaml names by a
# file:// address, so pre-commit clones it as it would clone this one.
#   pre_commit_hooks_test.sh QUORVANE HOOKS_FILE
# Exits 77 (skipped) where pre-commit or git is not installed.
set -euo pipefail
quorvane="$1"
hooks_file="$2"
for tool in pre-commit git; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done

scratch="$(mktemp -d /tmp/quorvane-pre-commit-XXXXXX)"
trap '[ -n "${KEEP_SCRATCH:-}" ] && echo "scratch: $scratch" >&2 || rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/home"
ln -s "$quorvane" "$scratch/bin/quorvane"
export PATH="$scratch/bin:$PATH" HOME="$scratch/home" PRE_COMMIT_HOME="$scratch/cache"
export GIT_AUTHOR_NAME=Test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@example.invalid
export GIT_CONFIG_NOSYSTEM=1

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect_bytes FILE BYTES (printf format): the file holds exactly them.
expect_bytes() {
  local file="$1" expected
  expected="$(printf "$2" | od -An -c)"
  [ "$(od -An -c < "$file")" = "$expected" ] || fail "$file holds $(od -An -c < "$file"), not $expected"
}

# The hook repository: the hooks file alone, committed.
git init -q -b main "$scratch/hooks"
cp "$hooks_file" "$scratch/hooks/.pre-commit-hooks.yaml"
git -C "$scratch/hooks" add .pre-commit-hooks.yaml
git -C "$scratch/hooks" commit -q -m hooks
rev="$(git -C "$scratch/hooks" rev-parse HEAD)"

# project HOOK_ID: a new project repository using that hook, installed.
project() {
  local dir="$scratch/project-$1"
  git init -q -b main "$dir"
  cat > "$dir/.pre-commit-config.yaml" <<CONFIG
repos:
  - repo: file://$scratch/hooks
    rev: $rev
    hooks:
      - id: $1
CONFIG
  printf 'not a program\n' > "$dir/NOTES.TXT"
  git -C "$dir" add .pre-commit-config.yaml NOTES.TXT
  git -C "$dir" commit -q --no-verify -m start
  (cd "$dir" && pre-commit install >/dev/null)
  echo "$dir"
}
# commit DIR MESSAGE: `git commit` with the hook; sets `status` and `output`.
commit() {
  status=0
  output="$(cd "$1" && git commit -m "$2" 2>&1)" || status=$?
}

badly='  if a\r\nx\r\n    endif\r\n'
well='if a\r\n   x\r\nendif\r\n'

# The formatting hook: a commit with a badly indented program fails and
# leaves it re-indented, without a backup; added again, the commit passes.
dir="$(project quorvane)"
mkdir "$dir/src"
printf "$badly" > "$dir/src/report.prg"
printf "$well" > "$dir/MENU.PRG"
git -C "$dir" add src/report.prg MENU.PRG
commit "$dir" "a badly indented program"
[ "$status" -ne 0 ] || fail "a commit of a badly indented program passed: $output"
[[ "$output" == *"files were modified by this hook"* ]] || fail "pre-commit did not say the hook changed files: $output"
expect_bytes "$dir/src/report.prg" "$well"
expect_bytes "$dir/MENU.PRG" "$well"
leftovers="$(cd "$dir" && find . -path ./.git -prune -o \( -iname '*.bak' -o -name '.quorvane-*' \) -print)"
[ -z "$leftovers" ] || fail "the hook left $leftovers"
git -C "$dir" add src/report.prg
commit "$dir" "the same, re-indented"
[ "$status" -eq 0 ] || fail "the second commit failed: $output"

# A program that stops is left as it was and named with its line; the
# others staged with it are still re-indented.
printf 'x\r\nendif\r\n' > "$dir/src/broken.prg"
printf "$badly" > "$dir/src/tail.prg"  # after the stop, in its folder
git -C "$dir" add src/broken.prg src/tail.prg
commit "$dir" "a program that stops"
[ "$status" -ne 0 ] || fail "a commit of a program that stops passed: $output"
[[ "$output" == *"src/broken.prg line 2: endif closes a block that is not open"* ]] ||
  fail "the stop is not named with its path and line: $output"
expect_bytes "$dir/src/broken.prg" 'x\r\nendif\r\n'
expect_bytes "$dir/src/tail.prg" "$well"

# The checking hook: fails and touches nothing; passes once the program is
# re-indented.
dir="$(project quorvane-check)"
printf "$badly" > "$dir/report.prg"
git -C "$dir" add report.prg
commit "$dir" "a badly indented program"
[ "$status" -ne 0 ] || fail "the check passed a badly indented program: $output"
[[ "$output" == *"report.prg: would be re-indented"* ]] || fail "the check did not name the program: $output"
expect_bytes "$dir/report.prg" "$badly"
(cd "$dir" && quorvane --no-backup report.prg)
git -C "$dir" add report.prg
commit "$dir" "re-indented"
[ "$status" -eq 0 ] || fail "the check failed a re-indented program: $output"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "pre-commit hooks: both work"
