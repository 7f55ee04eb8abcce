#!/usr/bin/env python3
"""Code page 54936 against an outside implementation of GB18030-2022, on
the whole mapping: every single byte, every lead byte with every byte after
it, every four-byte sequence b1 81-FE, b2 30-39, b3 81-FE, b4 30-39, and
every Unicode scalar value (see Gb18030Dump.java for the form).

    oracle_test.py java   OUR-DUMP FOLDER
    oracle_test.py glibc  OUR-DUMP FOLDER ICONV-DUMP
    oracle_test.py same   OUR-DUMP FOLDER -- OTHER-COMMAND...

OUR-DUMP is gb18030_dump; FOLDER holds the dumps (and glibc's root).
  java:  Java 17's charset, run with -Djdk.charset.GB18030=2022.
  glibc: glibc 2.41's iconv, in a Debian 13 root under FOLDER made with
         debootstrap (as root, once; it is kept for the next run), running
         ICONV-DUMP (gb18030_iconv_dump, built here) there.
  same:  another build's gb18030_dump (OTHER-COMMAND, e.g. through Wine)
         against this one's, which the two tests above check.
Where the outside implementation is missing, says so and exits 77
(skipped).
"""
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
SHOWN = 30
HERE = os.path.dirname(os.path.abspath(__file__))


def skip(why):
    print(f"skipped: {why}")
    sys.exit(SKIPPED)


def dump(command, out, **options):
    done = subprocess.run([*command, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          **options)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed with status {done.returncode}:\n"
                 f"{done.stderr.decode(errors='replace')}")
    return done.stderr.decode(errors="replace")


def java_dump(folder):
    java = shutil.which("java")
    if java is None:
        skip("no java (Debian's openjdk-17-jre-headless and openjdk-17-jdk-headless)")
    version = subprocess.run([java, "-version"], capture_output=True, text=True).stderr
    found = re.search(r'version "(\d+)', version)
    if found is None or int(found.group(1)) < 17:
        skip(f"java is not Java 17 or later: {version.splitlines()[0] if version else '?'}")
    out = os.path.join(folder, "gb18030-java.txt")
    dump([java, "-Djdk.charset.GB18030=2022", os.path.join(HERE, "Gb18030Dump.java")], out)
    return out


def glibc_root(folder):
    """The Debian 13 root under `folder`, made if need be."""
    root = os.path.join(folder, "trixie-root")
    if os.path.exists(os.path.join(root, "usr/bin/iconv")):
        return root
    debootstrap = shutil.which("debootstrap") or (
        "/usr/sbin/debootstrap" if os.path.exists("/usr/sbin/debootstrap") else None)
    if debootstrap is None:
        skip("no debootstrap to make a Debian 13 root with glibc 2.41 (Debian's debootstrap)")
    if os.geteuid() != 0:
        skip("making a Debian 13 root with debootstrap needs root")
    partial = root + ".part"
    shutil.rmtree(partial, ignore_errors=True)
    print("making a Debian 13 root with debootstrap (once; it is kept)", flush=True)
    done = subprocess.run([debootstrap, "--variant=minbase", "trixie", partial],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        tail = done.stdout.decode(errors="replace")[-2000:]
        skip(f"debootstrap could not make the root (status {done.returncode}):\n{tail}")
    os.rename(partial, root)
    return root


def glibc_dump(folder, program):
    root = glibc_root(folder)
    inside = os.path.join(root, "gb18030_iconv_dump")
    shutil.copy(program, inside)
    stderr = dump(["chroot", root, "/gb18030_iconv_dump"], "/gb18030-glibc.txt")
    found = re.search(r"glibc (\d+)\.(\d+)", stderr)
    if found is None or (int(found.group(1)), int(found.group(2))) < (2, 41):
        sys.exit(f"the root's C library is not glibc 2.41 or later: {stderr.strip()}")
    print(f"iconv of {found.group(0)} in a Debian 13 root")
    return os.path.join(root, "gb18030-glibc.txt")


def compare(ours, theirs, name):
    with open(ours) as a, open(theirs) as b:
        mine, other = a.read().split("\n"), b.read().split("\n")
    if len(mine) != len(other):
        print(f"{name}: {len(other)} lines, ours {len(mine)}")
    differ = [(x, y) for x, y in zip(mine, other) if x != y]
    for x, y in differ[:SHOWN]:
        print(f"  ours {x:24} {name} {y}")
    sections = [line for line in mine if line in ("decode", "encode")]
    decoded = sum(1 for line in mine if " " in line and not line.startswith("U+"))
    encoded = sum(1 for line in mine if line.startswith("U+"))
    if differ or len(mine) != len(other) or sections != ["decode", "encode"]:
        print(f"{name}: {len(differ)} lines differ")
        return False
    refused = sum(1 for line in mine if line.endswith(" -"))
    print(f"{name}: all {decoded} sequences decoded and {encoded} scalar values encoded agree "
          f"({refused} refused)")
    return True


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    oracle, program, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    if oracle == "java":
        theirs = java_dump(folder)
    elif oracle == "glibc":
        theirs = glibc_dump(folder, sys.argv[4])
    elif oracle == "same":
        theirs = os.path.join(folder, "gb18030-other.txt")
        dump(sys.argv[5:], theirs)
    else:
        sys.exit(__doc__)
    ours = os.path.join(folder, f"gb18030-ours-{oracle}.txt")
    dump([program], ours)
    sys.exit(0 if compare(ours, theirs, oracle) else 1)


if __name__ == "__main__":
    main()
