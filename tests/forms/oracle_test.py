#!/usr/bin/env python3
"""bytesettext's forms against what the programs that print them print
(oracles.py): for each row of one tool, encode in the row's form writes
what the tool printed, and decode --strict of exactly what it printed gives
the text back.

    oracle_test.py TOOL WORK PROGRAM...

TOOL is java, python or xxd (python: both python-hex and python-repr);
WORK a folder for Java's class. PROGRAM... runs bytesettext: its path, or
for a Windows build the command that runs it under Wine followed by the
path of bytesettext.exe. Where the tool is missing, says why and exits 77
(skipped).

What is compared of what encode writes, where a tool prints more than the
form writes:
- java: the numbers, in order (Java's brackets and its blanks after commas
  are what signed reads, not what it writes);
- python-hex: all of it, byte for byte;
- python-repr: what stands between b' and ';
- xxd: the hex digits (xxd breaks lines every 30 bytes, and hex writes a
  blank between bytes).
"""
import json
import os
import subprocess
import sys

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))


def as_written(tool, printed):
    """What the form writes, as far as the tool's print says."""
    if tool == "java":
        return printed.removeprefix("[").removesuffix("]").split(", ")
    if tool == "python-repr":
        return printed.removeprefix("b'").removesuffix("'")
    if tool == "xxd":
        return "".join(printed.split())
    return printed


def ours_as_written(tool, written):
    if tool == "java":
        return written.split(",")
    if tool == "xxd":
        return "".join(written.split())
    return written


def main():
    tool, work, program = sys.argv[1], sys.argv[2], sys.argv[3:]
    tools = {"python": ("python-hex", "python-repr")}.get(tool, (tool,))
    done = subprocess.run([sys.executable, os.path.join(HERE, "oracles.py"), "--json", "--work",
                           work], capture_output=True, text=True, encoding="utf-8")
    if done.returncode != 0:
        print(f"oracles.py failed: {done.stderr}")
        return 1
    rows = [row for row in json.loads(done.stdout) if row["tool"] in tools]
    if not rows:
        print(f"skipped: {done.stderr.strip() or 'no rows from ' + tool}")
        return SKIPPED
    failures = 0
    for row in rows:
        options = ["--code-page", str(row["code_page"]), "--form", row["form"]]
        where = f"{row['tool']}, {row['text']!r} in code page {row['code_page']}"
        encoded = subprocess.run([*program, "encode", *options], input=row["text"].encode(),
                                 capture_output=True)
        written = encoded.stdout.decode("ascii", "replace")
        if encoded.returncode != 0 or as_written(row["tool"], row["printed"]) != ours_as_written(
                row["tool"], written):
            print(f"FAILED: {where}: encode wrote {written!r} (status {encoded.returncode}, "
                  f"{encoded.stderr!r}); {row['tool']} printed {row['printed']!r}")
            failures += 1
        decoded = subprocess.run([*program, "decode", "--strict", *options],
                                 input=row["printed"].encode(), capture_output=True)
        if (decoded.returncode, decoded.stdout, decoded.stderr) != (0, row["text"].encode(), b""):
            print(f"FAILED: {where}: decode of {row['printed']!r} gave {decoded.stdout!r} "
                  f"(status {decoded.returncode}, {decoded.stderr!r})")
            failures += 1
    print(f"{len(rows)} rows of {', '.join(tools)}, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
