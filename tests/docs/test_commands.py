#!/usr/bin/env python3
"""The commands docs/testing.md gives for running one build's tests or one
test find exactly the tests their comments name.

Usage: test_commands.py SOURCE

Each such command is a line of a block in docs/testing.md:

  $ ctest ARGUMENTS   # what it runs: NAME, NAME, ...

where each NAME is a test's name, or a pattern of names with * for any
characters. The command is run from SOURCE with --show-only=json-v1 added,
which lists the tests it would run without running them. It must list
every test of its build that a NAME matches and no other, and each NAME
must match a test. A build that is not there (make test makes all five)
is left out, saying so, and the test then reports skipped.
"""
import fnmatch
import json
import os
import re
import shlex
import subprocess
import sys

SKIPPED = 77
COMMAND = re.compile(r"^\$ (ctest .*?)\s+# [^:]*: (.+)$")


def commands(source):
    with open(os.path.join(source, "docs", "testing.md"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = COMMAND.match(line.strip())
            if match:
                yield number, match.group(1), [n.strip() for n in match.group(2).split(",")]


def listed(source, arguments):
    """The names the command would run, or None where it finds none."""
    done = subprocess.run(arguments + ["--show-only=json-v1"], cwd=source,
                          capture_output=True, text=True)
    if done.returncode != 0:
        return None, done.stderr.strip() or done.stdout.strip()
    return [t["name"] for t in json.loads(done.stdout)["tests"]], ""


def build_folder(source, arguments):
    if "--test-dir" in arguments:
        return os.path.join(source, arguments[arguments.index("--test-dir") + 1])
    return os.path.join(source, "build", arguments[arguments.index("--preset") + 1])


def main():
    source = os.path.abspath(sys.argv[1])
    failures = []
    left_out = []
    checked = 0
    for number, command, names in commands(source):
        arguments = shlex.split(command)
        where = f"docs/testing.md:{number}: {command}"
        folder = build_folder(source, arguments)
        if not os.path.exists(os.path.join(folder, "CTestTestfile.cmake")):
            left_out.append(f"{where}: no build in {os.path.relpath(folder, source)}")
            continue
        # Every test of the build, to see which of them the names mean.
        everything, _ = listed(source, ["ctest", "--test-dir", folder])
        found, error = listed(source, arguments)
        if found is None:
            failures.append(f"{where}: finds no test ({error})")
            continue
        checked += 1
        meant = {t for t in everything or [] if any(fnmatch.fnmatchcase(t, n) for n in names)}
        for name in names:
            if not any(fnmatch.fnmatchcase(t, name) for t in everything or []):
                failures.append(f"{where}: no test is named {name}")
        missed = sorted(meant - set(found))
        extra = sorted(set(found) - meant)
        if missed:
            failures.append(f"{where}: misses {len(missed)} it names: {', '.join(missed[:10])}")
        if extra:
            failures.append(f"{where}: runs {len(extra)} it does not name: {', '.join(extra[:10])}")
    for line in left_out:
        print("left out:", line)
    for failure in failures:
        print("FAILED:", failure)
    print(f"{checked} commands find the tests they name, {len(left_out)} left out, "
          f"{len(failures)} failures")
    if failures or checked == 0:
        return 1
    return SKIPPED if left_out else 0


if __name__ == "__main__":
    sys.exit(main())
