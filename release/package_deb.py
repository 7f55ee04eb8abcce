#!/usr/bin/env python3
"""Packs bytesettext for Debian: bytesettext_VERSION-1_amd64.deb.

Usage: package_deb.py BUILD VERSION EPOCH OUT
  BUILD    the native build folder (its cli/bytesettext)
  VERSION  the program's version; the package's is VERSION-1
  EPOCH    the time of the source (SOURCE_DATE_EPOCH: the commit's), for
           every file's time, the manual page's date and the changelog's
  OUT      the folder to write the package into

The package holds the program (stripped as Debian strips it), its manual
page (written here from docs/bytesettext.1.scd with the source's date), the
licence in Debian's machine-readable copyright format and a changelog.
Nothing in it depends on the machine, the folders, the clock, the user, the
umask or the locale: every file has a fixed mode, root as its owner and the
source's time, dpkg-deb sorts the entries, and gzip writes no name or time.
"""
import gzip
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PACKAGE = "bytesettext"
ARCHITECTURE = "amd64"
MAINTAINER = "Plimsett authors <plimsett@orvandy.example>"
DEBIAN_REVISION = "1"


def package_name(version):
    return f"{PACKAGE}_{version}-{DEBIAN_REVISION}_{ARCHITECTURE}.deb"


def gzipped(content):
    # No file name and no time in the header, as dh_compress writes them.
    return gzip.compress(content, compresslevel=9, mtime=0)


def manual_page(epoch):
    with open(os.path.join(ROOT, "docs", "bytesettext.1.scd"), "rb") as source:
        return subprocess.run(["scdoc"], stdin=source, capture_output=True, check=True,
                              env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))).stdout


def copyright_file():
    with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
        licence = f.read().strip("\n").split("\n")
    holder = next(line for line in licence if line.startswith("Copyright (c) "))
    # The licence text after its title and copyright line, each line
    # indented, an empty one written as " ."
    body = [line for line in licence[licence.index(holder) + 1:]]
    while body and not body[0].strip():
        body.pop(0)
    text = "\n".join(" " + line if line.strip() else " ." for line in body)
    return (
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: Plimsett\n"
        "\n"
        "Files: *\n"
        f"Copyright: {holder[len('Copyright (c) '):]}\n"
        "License: Expat\n"
        f"{text}\n"
    ).encode("utf-8")


def changelog(version, epoch):
    date = time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(epoch))
    return (
        f"{PACKAGE} ({version}-{DEBIAN_REVISION}) unstable; urgency=medium\n"
        "\n"
        f"  * Plimsett {version}: bytesettext and its manual page.\n"
        "\n"
        f" -- {MAINTAINER}  {date}\n"
    ).encode("utf-8")


def shared_library_dependencies(program):
    """The Depends line dpkg-shlibdeps finds for the program, as a Debian
    build would give it."""
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "debian"))
        with open(os.path.join(work, "debian", "control"), "w") as f:
            f.write(f"Source: {PACKAGE}\n\nPackage: {PACKAGE}\nArchitecture: {ARCHITECTURE}\n")
        found = subprocess.run(["dpkg-shlibdeps", "-O", os.path.abspath(program)], cwd=work,
                               capture_output=True, text=True, check=True).stdout
    for line in found.splitlines():
        if line.startswith("shlibs:Depends="):
            return line.split("=", 1)[1]
    raise SystemExit(f"dpkg-shlibdeps found no dependencies of {program}")


def control(version, installed_kib, depends):
    return (
        f"Package: {PACKAGE}\n"
        f"Version: {version}-{DEBIAN_REVISION}\n"
        f"Architecture: {ARCHITECTURE}\n"
        f"Maintainer: {MAINTAINER}\n"
        f"Installed-Size: {installed_kib}\n"
        f"Depends: {depends}\n"
        "Section: text\n"
        "Priority: optional\n"
        "Description: write a text's bytes as comma-separated decimals, and back\n"
        " bytesettext turns a file into its byte-set text, the decimal value of\n"
        " each of its bytes separated by commas (\"abc\" gives 97,98,99), and\n"
        " turns such a list back into the bytes it stands for, as Plimsett's\n"
        " window for Windows does. With --code-page the text is UTF-8 and the\n"
        " numbers are the bytes of a Windows code page, converted as Windows\n"
        " converts. An output file is replaced only once the whole conversion\n"
        " has succeeded, and memory stays at a few MiB whatever the input.\n"
    ).encode("utf-8")


def build_package(build, version, epoch, out):
    """Writes the package into OUT and returns its path."""
    epoch = int(epoch)
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "tree")
        program = os.path.join(tree, "usr", "bin", PACKAGE)
        os.makedirs(os.path.dirname(program))
        shutil.copyfile(os.path.join(build, "cli", PACKAGE), program)
        subprocess.run(["strip", "--remove-section=.comment", "--remove-section=.note",
                        "--strip-unneeded", program], check=True)
        documents = os.path.join("usr", "share", "doc", PACKAGE)
        files = {
            os.path.join("usr", "share", "man", "man1", f"{PACKAGE}.1.gz"):
                gzipped(manual_page(epoch)),
            os.path.join(documents, "copyright"): copyright_file(),
            os.path.join(documents, "changelog.Debian.gz"): gzipped(changelog(version, epoch)),
        }
        for name, content in files.items():
            os.makedirs(os.path.join(tree, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(tree, name), "wb") as f:
                f.write(content)

        payload = sorted(os.path.relpath(os.path.join(folder, name), tree)
                         for folder, _, names in os.walk(tree) for name in names)
        sums = []
        size = 0
        for name in payload:
            with open(os.path.join(tree, name), "rb") as f:
                content = f.read()
            sums.append(f"{hashlib.md5(content).hexdigest()}  {name}\n")
            size += len(content)
        depends = shared_library_dependencies(program)
        control_folder = os.path.join(tree, "DEBIAN")
        os.makedirs(control_folder)
        with open(os.path.join(control_folder, "control"), "wb") as f:
            f.write(control(version, (size + 1023) // 1024, depends))
        with open(os.path.join(control_folder, "md5sums"), "w", encoding="ascii") as f:
            f.write("".join(sums))

        # Modes and times of their own, whatever the umask and the clock.
        for folder, folders, names in os.walk(tree):
            os.chmod(folder, 0o755)
            for name in names:
                path = os.path.join(folder, name)
                os.chmod(path, 0o755 if path == program else 0o644)
        for folder, folders, names in os.walk(tree, topdown=False):
            for name in names + folders:
                os.utime(os.path.join(folder, name), (epoch, epoch))
        os.utime(tree, (epoch, epoch))

        os.makedirs(out, exist_ok=True)
        target = os.path.join(out, package_name(version))
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", tree,
                        target + ".new"], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
        os.replace(target + ".new", target)
        return target


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    print(build_package(*sys.argv[1:]))


if __name__ == "__main__":
    main()
