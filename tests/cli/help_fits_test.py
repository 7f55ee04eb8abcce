#!/usr/bin/env python3
"""bytesettext --help fits an 80 x 24 terminal with room to spare for one
more option of one line: at most 23 lines of at most 80 columns, as a
terminal shows them (an East Asian wide character takes two).

Usage: help_fits_test.py [EMULATOR...] PROGRAM
"""
import subprocess
import sys
import unicodedata

COLUMNS = 80
LINES = 24 - 1


def columns(line):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def main():
    done = subprocess.run(sys.argv[1:] + ["--help"], capture_output=True)
    if done.returncode != 0:
        print(f"--help: exit status {done.returncode}: {done.stderr!r}")
        return 1
    # Wine's own lines on standard error are no part of the help.
    lines = done.stdout.decode("utf-8").replace("\r\n", "\n").rstrip("\n").split("\n")
    failures = [f"line {n}: {columns(l)} columns: {l}"
                for n, l in enumerate(lines, 1) if columns(l) > COLUMNS]
    if len(lines) > LINES:
        failures.append(f"{len(lines)} lines, more than {LINES}")
    for failure in failures:
        print("FAILED:", failure)
    print(f"--help: {len(lines)} lines, the widest {max(map(columns, lines))} columns")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
