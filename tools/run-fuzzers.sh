#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer, UBSan) and runs
# every fuzz target it builds for a bounded time, each on a scratch copy of its
# seed corpus, so the corpus in the repository stays as committed. Fails when
# a target reports a crash, a sanitizer finding, a leak or a hang; the input
# that did it stays in the scratch directory, named in the output.
#
#   tools/run-fuzzers.sh                          every target, 30 seconds each
#   tools/run-fuzzers.sh wildcard_match           the targets named
#   QUORVANE_FUZZ_SECONDS=600 tools/run-fuzzers.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${QUORVANE_FUZZ_SECONDS:-30}"
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# One line per target, written by tests/fuzz/CMakeLists.txt: name, executable, seed corpus.
targets="$top/build/fuzz/fuzz-targets.tsv"
for wanted in "$@"; do
  cut -f1 "$targets" | grep -qxF "$wanted" || { echo "no fuzz target named $wanted" >&2; exit 2; }
done

scratch="$(mktemp -d /tmp/quorvane-fuzz-XXXXXX)"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ran=0
failed=()
while IFS=$'\t' read -r name binary corpus; do
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF "$name"; then continue; fi
  work="$scratch/$name"
  mkdir -p "$work/corpus"
  cp "$corpus"/* "$work/corpus/"
  echo "== fuzz_$name, ${seconds} s, seeds from ${corpus#"$top"/}"
  if "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$work/" "$work/corpus" </dev/null >"$work/log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$work/log"
  else
    failed+=("$name")
    tail -n 60 "$work/log"
    for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      if [ -e "$input" ]; then echo "fuzz_$name failed on $input; rerun: $binary $input"; fi
    done
  fi
  ran=$((ran + 1))
done <"$targets"

if [ "$ran" -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 2
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}; logs and inputs in $scratch" >&2
  exit 1
fi
rm -rf "$scratch"
echo "fuzzing passed: $ran target(s), ${seconds} s each"
