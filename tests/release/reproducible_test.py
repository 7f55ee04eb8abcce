#!/usr/bin/env python3
"""The release is the same, byte for byte, wherever and whenever it is built.

Usage: reproducible_test.py SOURCE BUILD SCRATCH

Packs the release from BUILD, the x86 build that the tests run; then copies
the source into a long folder of SCRATCH whose name holds spaces and
Chinese characters, builds the release there from nothing through
scripts/release.sh, at another time, in another locale and time zone, under
another user name and umask, and compares the two: every file of the
release, every entry of the zips, and the programs themselves. A difference
is named by its file and the offset of its first differing byte.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# Long, with blanks and characters outside ASCII in every part of it.
ODD_FOLDER = os.path.join("a folder with blanks 和中文字符", "第二层 second level 文件夹",
                          "third level, still going 第三层", "源代码 source")


def source_files(source):
    """The files of the checkout, as git knows them (no build output)."""
    listing = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             cwd=source, check=True, capture_output=True).stdout
    return [name for name in listing.decode().split("\0")
            if name and os.path.isfile(os.path.join(source, name))]


def copy_source(source, target):
    for name in source_files(source):
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(target, name))


def commit_time(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return os.environ["SOURCE_DATE_EPOCH"]
    return subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=source, check=True,
                          capture_output=True, text=True).stdout.strip()


def first_difference(a, b):
    """None when equal, else the offset of the first byte that differs."""
    if a == b:
        return None
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def compare(what, a, b, failures):
    offset = first_difference(a, b)
    if offset is not None:
        failures.append(f"{what} differs from byte {offset} on "
                        f"({len(a)} and {len(b)} bytes)")


def compare_zips(path_a, path_b, failures):
    import zipfile
    with zipfile.ZipFile(path_a) as a, zipfile.ZipFile(path_b) as b:
        names_a, names_b = a.namelist(), b.namelist()
        if names_a != names_b:
            failures.append(f"the zips list {names_a} and {names_b}")
            return
        for name in names_a:
            compare(f"{name} in the zip", a.read(name), b.read(name), failures)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    source, build, scratch = (os.path.abspath(p) for p in sys.argv[1:])
    shutil.rmtree(scratch, ignore_errors=True)
    epoch = commit_time(source)
    with open(os.path.join(source, "VERSION")) as f:
        version = f.readline().strip()

    # The release of the tested build.
    here_dist = os.path.join(scratch, "from the tested build")
    subprocess.run([sys.executable, os.path.join(source, "release", "package.py"), build, version,
                    epoch, here_dist], check=True, stdout=subprocess.DEVNULL)

    # The same source, built from nothing somewhere else.
    elsewhere = os.path.join(scratch, ODD_FOLDER)
    copy_source(source, elsewhere)
    elsewhere_dist = os.path.join(elsewhere, "dist")
    environment = dict(os.environ, SOURCE_DATE_EPOCH=epoch, LANG="zh_CN.UTF-8",
                       LC_ALL="zh_CN.UTF-8", TZ="Asia/Shanghai", USER="someone-else",
                       LOGNAME="someone-else", HOME=os.path.join(scratch, "home"))
    # A locale of its own: none other need be there (a Wine session's, for one).
    locales = os.path.join(scratch, "locale")
    os.makedirs(locales, exist_ok=True)
    subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8",
                    os.path.join(locales, "zh_CN.UTF-8")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    environment["LOCPATH"] = locales
    os.makedirs(environment["HOME"], exist_ok=True)
    built = subprocess.run([os.path.join(elsewhere, "scripts", "release.sh"), elsewhere_dist],
                           cwd=elsewhere, env=environment, preexec_fn=lambda: os.umask(0o077),
                           capture_output=True, text=True)
    if built.returncode != 0:
        print(built.stdout + built.stderr)
        print("FAILED: the release could not be built in", elsewhere)
        return 1

    failures = []
    names_here, names_there = sorted(os.listdir(here_dist)), sorted(os.listdir(elsewhere_dist))
    if names_here != names_there:
        failures.append(f"the releases hold {names_here} and {names_there}")
    for name in set(names_here) & set(names_there):
        compare(name, read(os.path.join(here_dist, name)), read(os.path.join(elsewhere_dist, name)),
                failures)
    zip_name = f"plimsett-{version}-windows-x86.zip"
    if zip_name in names_here and zip_name in names_there:
        compare_zips(os.path.join(here_dist, zip_name), os.path.join(elsewhere_dist, zip_name),
                     failures)
    for program in ("app/plimsett.exe", "cli/bytesettext.exe"):
        compare(f"the tested and the rebuilt {program}", read(os.path.join(build, program)),
                read(os.path.join(elsewhere, "build", "windows-x86", program)), failures)

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print(f"the release built in {elsewhere!r} is the tested build's, byte for byte")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
