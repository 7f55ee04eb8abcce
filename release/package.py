#!/usr/bin/env python3
"""Packs the release: the zip a Windows user downloads, the Debian package
of bytesettext (package_deb.py), and SHA256SUMS.

SHA256SUMS, published beside them, lists the zip and the package: a user
checks what they downloaded as it came. The zip holds a SHA256SUMS of its own, the
last entry, which lists each file beside it, for a check of the unpacked
files. Both are in the format sha256sum -c reads.

Usage: package.py BUILD VERSION EPOCH OUT
  BUILD    the x86 build folder (its app/plimsett.exe and cli/bytesettext.exe);
           the web page comes from the web build beside it (web/plimsett.html),
           the Debian package's program from the native build beside it
  VERSION  the program's version, for the zip's name and README.txt
  EPOCH    the time written into the zip (SOURCE_DATE_EPOCH: the commit's)
  OUT      the folder to write plimsett-VERSION-windows-x86.zip,
           bytesettext_VERSION-1_amd64.deb and SHA256SUMS into

Nothing in the output depends on the machine, the folders, the clock, the
user or the locale: the entries come in a fixed order, with fixed times and
attributes, the texts are made here from the sources with Windows line ends,
and the compression is zlib's at a fixed level.
"""
import hashlib
import os
import re
import sys
import time
import zipfile

import package_deb

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Made on MS-DOS/Windows (0): no Unix permission bits ride along.
CREATED_ON_WINDOWS = 0
ARCHIVE_ATTRIBUTE = 0x20
EARLIEST_ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def windows_text(text, byte_order_mark=False):
    """CR LF line ends, UTF-8; with a byte-order mark Notepad takes it for
    UTF-8 on every Windows, also where the ANSI code page is 936."""
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return (b"\xef\xbb\xbf" if byte_order_mark else b"") + text.encode("utf-8")


def zip_time(epoch):
    # In UTC: the zip has no time zone, and the machine's must not count.
    stamp = time.gmtime(epoch)[:6]
    return max(stamp, EARLIEST_ZIP_TIME)


def web_page(build):
    """plimsett.html of the web build, which the presets put beside BUILD."""
    return os.path.join(os.path.dirname(os.path.abspath(build)), "web", "web", "plimsett.html")


def entries(build, version):
    """(name in the zip, content) in the zip's order."""
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    with open(os.path.join(HERE, "README.txt"), encoding="utf-8") as f:
        readme = f.read().replace("@VERSION@", version)
    # The marks around the parts scripts/write-docs.py draws from elsewhere.
    readme = re.sub(r"(?m)^@(generated from .*|end of generated text)@\n", "", readme)
    with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
        licence = f.read()
    return [
        ("plimsett.exe", read(os.path.join(build, "app", "plimsett.exe"))),
        ("bytesettext.exe", read(os.path.join(build, "cli", "bytesettext.exe"))),
        ("plimsett.html", read(web_page(build))),
        ("README.txt", windows_text(readme, byte_order_mark=True)),
        ("LICENSE.txt", windows_text(licence)),
    ]


def write_zip(path, files, epoch):
    with zipfile.ZipFile(path, "w") as archive:
        for name, content in files:
            info = zipfile.ZipInfo(name, date_time=zip_time(epoch))
            info.create_system = CREATED_ON_WINDOWS
            info.external_attr = ARCHIVE_ATTRIBUTE
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, content, compresslevel=9)


def sha256(content):
    return hashlib.sha256(content).hexdigest()


def checksums(files):
    """A SHA256SUMS file of (name, content) pairs: hash, two blanks, name,
    LF line ends (which sha256sum -c, Notepad and PowerShell all read)."""
    return "".join(f"{sha256(content)}  {name}\n" for name, content in files).encode("ascii")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    build, version, epoch, out = sys.argv[1:]
    files = entries(build, version)
    files.append(("SHA256SUMS", checksums(files)))
    os.makedirs(out, exist_ok=True)
    zip_name = f"plimsett-{version}-windows-x86.zip"
    zip_path = os.path.join(out, zip_name)
    write_zip(zip_path + ".new", files, int(epoch))
    os.replace(zip_path + ".new", zip_path)
    native = os.path.join(os.path.dirname(os.path.abspath(build)), "native")
    deb_path = package_deb.build_package(native, version, epoch, out)
    published = []
    for path in (zip_path, deb_path):
        with open(path, "rb") as f:
            published.append((os.path.basename(path), f.read()))
    with open(os.path.join(out, "SHA256SUMS"), "wb") as f:
        f.write(checksums(published))
    print(zip_path)
    print(deb_path)


if __name__ == "__main__":
    main()
