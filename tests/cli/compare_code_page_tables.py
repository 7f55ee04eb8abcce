#!/usr/bin/env python3
"""Compares the --code-page conversions of the native build with those of
another build, table by table (see code_page_table.cpp): the same code
pages, and for each the same answer for every sequence of one and two
bytes, for encoding each answer again, and for every character.

    compare_code_page_tables.py [--system] NATIVE-code_page_table [SOURCE...] -- OTHER-COMMAND...

OTHER-COMMAND runs the other build's code_page_table: a Windows build's
through Wine, the web build's through Node. With --system both tables come
from the system's converter alone (code_page_table --system N), for a build
without exceptions. One process per build and code page. The native build
is another build's, which this one cannot bring up to date: a SOURCE file
(or a file in a SOURCE folder) newer than it makes the comparison stop and
say so.
"""
import difflib
import itertools
import os
import subprocess
import sys

SHOWN = 40  # lines of the difference shown for each code page


def table(command, *arguments):
    done = subprocess.run([*command, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} {' '.join(arguments)} failed with status {done.returncode}:\n"
                 f"{done.stderr.decode(errors='replace')}")
    return done.stdout.decode("ascii").split("\n")


def compare(page, native, other):
    """Prints where the tables differ; returns whether they agree."""
    if native == other:
        print(f"code page {page}: the {len(native)} lines agree")
        return True
    difference = difflib.unified_diff(native, other, "native", "other", n=0, lineterm="")
    print(f"code page {page}: the tables differ")
    for line in itertools.islice(difference, SHOWN):
        print(f"  {line}")
    return False


def newer_sources(program, sources):
    """The source files changed since `program` was built."""
    built = os.path.getmtime(program)
    files = []
    for source in sources:
        if os.path.isdir(source):
            files += [os.path.join(folder, name) for folder, _, names in os.walk(source)
                      for name in names]
        else:
            files.append(source)
    return [f for f in files if os.path.getmtime(f) > built]


def main():
    arguments = sys.argv[1:]
    mode = [arguments.pop(0)] if arguments[:1] == ["--system"] else []
    if "--" not in arguments[1:]:
        sys.exit(__doc__)
    separator = arguments.index("--", 1)
    native = [arguments[0]]
    sources = arguments[1:separator]
    other = arguments[separator + 1:]
    build_it = ("Build it (cmake --preset native && cmake --build --preset native "
                "--target code_page_table), or set PLIMSETT_NATIVE_BUILD_DIR to a native build.")
    if not os.access(native[0], os.X_OK):
        sys.exit(f"the native build's code_page_table is missing: {native[0]}\n{build_it}")
    stale = newer_sources(native[0], sources)
    if stale:
        sys.exit(f"the native build's code_page_table is older than {stale[0]}\n{build_it}")

    pages = table(native, "--supported")
    other_pages = table(other, "--supported")
    if pages != other_pages:
        sys.exit(f"the builds take different code pages: native {pages}, other {other_pages}")
    agreeing = [compare(page, table(native, *mode, page), table(other, *mode, page))
                for page in pages if page]
    return 0 if all(agreeing) else 1


if __name__ == "__main__":
    sys.exit(main())
