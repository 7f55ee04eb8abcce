#!/usr/bin/env python3
"""make install puts bytesettext and its manual page where PREFIX and
DESTDIR say, building nothing but the native tool.

Usage: install_test.py SOURCE SCRATCH

Copies the source (the files git knows, no build output) into SCRATCH and
runs make install there: once with PREFIX and DESTDIR, once with DESTDIR
alone (PREFIX /usr/local). Each time exactly the program and the manual
page must be installed, the program must run and convert, and man must
render the page without a warning. The copy's build folder must hold the
tool's build alone: no Windows, fuzz or web build was needed.
"""
import os
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
from reproducible_test import copy_source  # noqa: E402

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def installed_files(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root) for name in names]
    return sorted(found)


def check_install(source, root, prefix):
    program = os.path.join(root, prefix, "bin", "bytesettext")
    manual = os.path.join(root, prefix, "share", "man", "man1", "bytesettext.1")
    expect(installed_files(root) == sorted([os.path.relpath(program, root),
                                             os.path.relpath(manual, root)]),
           f"installed under {prefix}: {installed_files(root)}")
    if os.path.exists(program):
        expect(os.stat(program).st_mode & stat.S_IXOTH, f"{program} is not executable by all")
        encoded = subprocess.run([program, "encode"], input=b"abc", capture_output=True)
        expect(encoded.stdout == b"97,98,99", f"the installed program gave {encoded}")
        with open(os.path.join(source, "VERSION")) as f:
            version = f.readline().strip()
        shown = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
        expect(version in shown, f"--version says {shown!r}")
    if os.path.exists(manual):
        rendered = subprocess.run(["man", "--warnings", "-l", manual], capture_output=True,
                                  text=True, env=dict(os.environ, MANWIDTH="80", MANPAGER="cat",
                                                      LANG="C.UTF-8"))
        expect(rendered.returncode == 0 and rendered.stderr == "",
               f"man -l {manual}: status {rendered.returncode}, {rendered.stderr}")
        for said in ("NAME", "bytesettext - ", "EXIT STATUS", "WINDOWS"):
            expect(said in rendered.stdout, f"the manual page does not say {said!r}")


def main():
    source, scratch = (os.path.abspath(p) for p in sys.argv[1:])
    shutil.rmtree(scratch, ignore_errors=True)
    copy = os.path.join(scratch, "source")
    copy_source(source, copy)
    cases = [
        # (make's arguments, the prefix the files must land under)
        (["PREFIX=/opt/plimsett tool"], "opt/plimsett tool"),
        ([], "usr/local"),
    ]
    for number, (arguments, prefix) in enumerate(cases):
        root = os.path.join(scratch, f"root {number}")
        made = subprocess.run(["make", "install", f"DESTDIR={root}"] + arguments, cwd=copy,
                              capture_output=True, text=True)
        if made.returncode != 0:
            failures.append(f"make install {arguments} failed: {made.stdout}{made.stderr}")
            continue
        check_install(copy, root, prefix)
    builds = sorted(os.listdir(os.path.join(copy, "build")))
    expect(builds == ["bytesettext"], f"make install made the builds {builds}")

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("make install installs bytesettext and its manual page, and nothing else")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
