#!/usr/bin/env python3
"""Checks that quorvane_bench_floor does the work it stands for, on a small tree.

  floor_test.py PATH_TO_QUORVANE_BENCH_FLOOR

For each way of calling it (one thread or several, the current directory or the whole
tree, with backups or without) it runs the floor on a fresh scratch tree and checks what
it leaves: every program it takes at the size the sizes file gives, its own bytes cut or
padded with blanks; with backups, NAME.BAK holding the old bytes and the old time; no
backup without; every program it must not take (hidden, in a hidden directory, reached
through a symbolic link, below the top without -r) untouched; and no work file left.
Nothing is timed.
"""

import os
import subprocess
import sys
import tempfile

# path -> (old text, size the floor leaves); paths with blanks, in several directories, so
# that several threads work in one directory at once.
PROGRAMS = {}
for index in range(12):
    PROGRAMS[f"P{index:02}.PRG"] = (f"* top {index}\r\n".encode() * (index + 1), 40 + index)
    PROGRAMS[f"sub dir/q{index:02}.prg"] = (f"* sub {index}\r\n".encode() * 3, 5 + index)
    PROGRAMS[f"sub dir/deeper/R{index:02}.Prg"] = (f"* deeper {index}\r\n".encode(), 17)
UNTAKEN = {
    ".HIDDEN.PRG": b"* hidden\r\n",
    ".hidden dir/S.PRG": b"* in a hidden directory\r\n",
    "NOTES.TXT": b"not a program\r\n",
}
BELOW_TOP = [p for p in PROGRAMS if "/" in p]


def make_tree(top):
    for path, (text, _) in PROGRAMS.items():
        write(top, path, text)
    for path, text in UNTAKEN.items():
        write(top, path, text)
    os.symlink("sub dir", os.path.join(top, "linked dir"))
    os.symlink("P00.PRG", os.path.join(top, "LINKED.PRG"))
    sizes = os.path.join(top, ".sizes")
    with open(sizes, "w") as f:
        for path, (_, size) in PROGRAMS.items():
            f.write(f"{path} {size}\n")
    return sizes


def write(top, path, text):
    full = os.path.join(top, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(text)
    os.utime(full, ns=(1_000_000_000, 1_234_567_891_000_000_000))


def backup_name(path):
    head, tail = path[:-3], path[-3:]
    return head + "".join("bak"[i] if c.islower() else "BAK"[i] for i, c in enumerate(tail))


def read(top, path):
    with open(os.path.join(top, path), "rb") as f:
        return f.read()


def check(top, recursive, backups):
    faults = []
    for path, (text, size) in PROGRAMS.items():
        taken = recursive or path not in BELOW_TOP
        expected = (text[:size] + b" " * (size - len(text))) if taken else text
        if read(top, path) != expected:
            faults.append(f"{path}: {read(top, path)!r}, expected {expected!r}")
        backup = os.path.join(top, backup_name(path))
        if taken and backups:
            if not os.path.exists(backup) or read(top, backup_name(path)) != text:
                faults.append(f"{backup_name(path)}: not the old text")
            elif os.stat(backup).st_mtime_ns != 1_234_567_891_000_000_000:
                faults.append(f"{backup_name(path)}: not the old time")
        elif os.path.exists(backup):
            faults.append(f"{backup_name(path)}: made where no backup belongs")
    for path, text in UNTAKEN.items():
        if read(top, path) != text:
            faults.append(f"{path}: changed, but the floor must not take it")
    for name in ("LINKED.PRG", "linked dir"):
        if not os.path.islink(os.path.join(top, name)):
            faults.append(f"{name}: no longer a symbolic link")
    for directory, subdirectories, files in os.walk(top):
        faults += [f"{os.path.join(directory, n)}: a work file left" for n in subdirectories + files if "quorvane" in n]
    return faults


def main():
    floor = os.path.abspath(sys.argv[1])
    cases = [  # (arguments, recursive, backups)
        (["--jobs", "1"], False, True),
        (["-r"], True, True),
        (["-r", "--jobs", "4"], True, True),
        (["-r", "--jobs", "64"], True, True),  # more threads than programs
        (["--no-backup", "--jobs", "4"], False, False),
        (["-r", "--no-backup", "--jobs", "4"], True, False),
        (["-r", "--jobs", "4", "--by-directory"], True, True),
        (["-r", "--no-backup", "--jobs", "4", "--by-directory"], True, False),
    ]
    failed = False
    for arguments, recursive, backups in cases:
        with tempfile.TemporaryDirectory(prefix="quorvane-floor-test-") as top:
            sizes = make_tree(top)
            done = subprocess.run([floor, *arguments, "--sizes", sizes], cwd=top,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            faults = [f"status {done.returncode}: {done.stdout.strip()}"] if done.returncode != 0 else check(
                top, recursive, backups)
        for fault in faults:
            print(f"floor {' '.join(arguments)}: {fault}")
        failed = failed or bool(faults)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
