# Shared by the editor tests (sourced): a scratch tree with the built
# quorvane first on PATH, copies of sample programs to save through the
# editor (edited/) and to re-indent by a run (run/), a program that stops
# (edited/BAD.PRG, its original in BAD.original), and the check of what the
# editor left.

# make_scratch QUORVANE SAMPLES_DIR PROGRAM...: sets `scratch` and `programs`.
make_scratch() {
  local quorvane="$1" name
  samples_dir="$2"
  shift 2
  programs=("$@")
  scratch="$(mktemp -d /tmp/quorvane-editor-XXXXXX)"
  trap '[ -n "${KEEP_SCRATCH:-}" ] && echo "scratch: $scratch" >&2 || rm -rf "$scratch"' EXIT
  mkdir "$scratch/bin" "$scratch/edited" "$scratch/run" "$scratch/home"
  ln -s "$quorvane" "$scratch/bin/quorvane"
  export PATH="$scratch/bin:$PATH"
  for name in "${programs[@]}"; do
    cp "$samples_dir/$name" "$scratch/edited/"
    cp "$samples_dir/$name" "$scratch/run/"
  done
  printf 'IF A\r\n  X\r\nENDIF\r\nENDDO\r\n' > "$scratch/edited/BAD.PRG"
  cp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"
}

# expect_saved_as_a_run EDITOR: once the editor has saved every program, a
# run over the copies; each program saved must hold exactly a run's bytes
# (and a run must change it, or the check shows nothing), the one that stops
# its original. Sets `status` to 0 or 1.
expect_saved_as_a_run() {
  local editor="$1" name
  (cd "$scratch/run" && quorvane >/dev/null 2>&1)
  status=0
  for name in "${programs[@]}"; do
    if cmp -s "$scratch/run/$name" "$samples_dir/$name"; then
      echo "a run left $name as it was: the test shows nothing" >&2
      status=1
    fi
    if ! cmp "$scratch/edited/$name" "$scratch/run/$name"; then
      echo "$editor: $name saved through the editor differs from a run's" >&2
      status=1
    fi
  done
  if ! cmp "$scratch/edited/BAD.PRG" "$scratch/BAD.original"; then
    echo "$editor: a program that stops was changed by saving it" >&2
    status=1
  fi
}

# make_line_end_programs: programs whose line ends an editor may count
# otherwise than a run (lone CRs alone, a lone CR among LFs, CR LF, LF and
# lone CR mixed), in edited/, and in expected/ what saving them must leave: a
# run's start on each line, every line end as it was.
make_line_end_programs() {
  mkdir -p "$scratch/expected"
  printf 'IF x\r? 1\r@1,1 SAY "a"\rENDIF\r' >"$scratch/edited/CR.PRG"
  printf 'IF x\r   ? 1\r   @ 1,1 SAY "a"\rENDIF\r' >"$scratch/expected/CR.PRG"
  printf 'IF x\n? "a"\r? "b"\n? "c"\nENDIF\n' >"$scratch/edited/CRINLF.PRG"
  printf 'IF x\n   ? "a"\r   ? "b"\n   ? "c"\nENDIF\n' >"$scratch/expected/CRINLF.PRG"
  printf 'IF x\r\n? 1\n  ? 2\r? 3\r\nIF y\r? 4\nENDIF\r\nENDIF\n' >"$scratch/edited/MIXED.PRG"
  printf 'IF x\r\n   ? 1\n   ? 2\r   ? 3\r\n   IF y\r      ? 4\n   ENDIF\r\nENDIF\n' >"$scratch/expected/MIXED.PRG"
  line_end_programs=(CR.PRG CRINLF.PRG MIXED.PRG)
}

# expect_line_ends_kept EDITOR: each of those programs saved through the
# editor holds what expected/ holds. Sets `status` to 1 when one does not.
expect_line_ends_kept() {
  local editor="$1" name
  for name in "${line_end_programs[@]}"; do
    if ! cmp -s "$scratch/edited/$name" "$scratch/expected/$name"; then
      echo "$editor: $name saved as" >&2
      od -c "$scratch/edited/$name" >&2
      echo "expected" >&2
      od -c "$scratch/expected/$name" >&2
      status=1
    fi
  done
}

# make_editorconfig_program: edited/XB.PRG, an xBase loop that the dbase rules
# stop on, and an .editorconfig beside it that makes it xBase: the recipe
# must name the buffer's file for the filter to find it.
make_editorconfig_program() {
  printf 'root = true\n[XB.PRG]\nquorvane_dialect = xbase\n' >"$scratch/edited/.editorconfig"
  printf 'WHILE X\r\nY\r\nENDDO\r\n' >"$scratch/edited/XB.PRG"
  printf 'WHILE X\r\n   Y\r\nENDDO\r\n' >"$scratch/XB.expected"
}

# expect_editorconfig_followed EDITOR: XB.PRG saved as its .editorconfig says.
# Sets `status` to 1 when it is not.
expect_editorconfig_followed() {
  if ! cmp -s "$scratch/edited/XB.PRG" "$scratch/XB.expected"; then
    echo "$1: XB.PRG was not laid out by the settings of its .editorconfig" >&2
    od -c "$scratch/edited/XB.PRG" >&2
    status=1
  fi
}
