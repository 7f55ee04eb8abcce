#!/usr/bin/env python3
"""What a Windows user downloads, checked as they would get it.

Usage: check_release.py SOURCE BUILD SCRATCH

Packs the release from BUILD (the x86 build the tests run) as make release
does and checks it: the zip's listing, times and texts; that both levels of
checksums verify with sha256sum -c itself as a user has them, the published
SHA256SUMS in the folder of the download (the zip, the Debian package and
it, nothing else) and the zip's own SHA256SUMS in the folder it is unpacked
into; that both programs are 32-bit x86 (the window program for the GUI,
the tool for the console) that import only Windows' own DLLs, the window
program with a manifest for x86; and that the Debian package holds what
Debian expects, owned by root with the source's time, installs a program
that runs and a manual page that man shows without a warning, and that
lintian finds no error in it.
"""
import gzip
import tarfile
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import check_image  # noqa: E402

CONSOLE_SUBSYSTEM = 3
X86 = "x86"
PACKED_FILES = ["plimsett.exe", "bytesettext.exe", "plimsett.html", "README.txt", "LICENSE.txt"]
LISTING = PACKED_FILES + ["SHA256SUMS"]
# The Debian package's files, each with its mode.
DEB_FILES = {
    "./usr/bin/bytesettext": 0o755,
    "./usr/share/doc/bytesettext/changelog.Debian.gz": 0o644,
    "./usr/share/doc/bytesettext/copyright": 0o644,
    "./usr/share/man/man1/bytesettext.1.gz": 0o644,
}

failures = check_image.failures
expect = check_image.expect


def check_program(name, data, subsystem):
    image = check_image.Image(data)
    expect(image.machine == check_image.MACHINES[X86], f"{name}: machine {image.machine:#x}")
    expect(image.subsystem == subsystem, f"{name}: subsystem {image.subsystem}")
    dlls = image.imported_dlls()
    expect(dlls and all(dll.lower() in check_image.SYSTEM_DLLS for dll in dlls),
           f"{name}: imports {dlls}")
    return image


def check_windows_text(name, data, must_hold):
    expect(b"\n" not in data.replace(b"\r\n", b""), f"{name}: a line end that is not CR LF")
    # Drawn parts are wrapped anew whenever their source changes: a phrase
    # may be split over two lines.
    text = " ".join(data.decode("utf-8-sig").split())
    for words in must_hold:
        expect(words in text, f"{name}: does not say {words!r}")


def check_deb(path, version, epoch, scratch):
    name = os.path.basename(path)

    def field(key):
        return subprocess.run(["dpkg-deb", "-f", path, key], capture_output=True,
                              text=True).stdout.strip()

    for key, value in (("Package", "bytesettext"), ("Version", f"{version}-1"),
                       ("Architecture", "amd64")):
        expect(field(key) == value, f"{name}: {key} is {field(key)!r}")
    expect("libc6" in field("Depends"), f"{name}: Depends is {field('Depends')!r}")

    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True,
                         check=True).stdout
    scratch_tar = os.path.join(scratch, "deb.tar")
    with open(scratch_tar, "wb") as f:
        f.write(tar)
    with tarfile.open(scratch_tar) as archive:
        members = archive.getmembers()
    names = [member.name for member in members]
    expect(names == sorted(names), f"{name}: entries not in order: {names}")
    files = {m.name: m.mode for m in members if m.isfile()}
    expect(files == DEB_FILES, f"{name}: holds {files}")
    for member in members:
        expect((member.uid, member.gid, member.uname, member.gname) == (0, 0, "root", "root"),
               f"{name}: {member.name} belongs to {member.uname}:{member.gname}")
        expect(member.mtime == epoch, f"{name}: {member.name} has the time {member.mtime}")
        expect(not member.isdir() or member.mode == 0o755, f"{name}: {member.name} mode {member.mode:o}")

    unpacked = os.path.join(scratch, "deb")
    subprocess.run(["dpkg-deb", "-x", path, unpacked], check=True)
    program = os.path.join(unpacked, "usr", "bin", "bytesettext")
    encoded = subprocess.run([program, "encode"], input=b"abc", capture_output=True)
    expect(encoded.stdout == b"97,98,99", f"{name}: the program gave {encoded}")
    if files.keys() != DEB_FILES.keys():
        return  # named above; what follows reads each of them
    documents = os.path.join(unpacked, "usr", "share", "doc", "bytesettext")
    with open(os.path.join(documents, "copyright"), encoding="utf-8") as f:
        copyright_text = f.read()
    expect(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        f"{name}: the copyright file is not in the machine-readable format")
    expect("License: Expat\n" in copyright_text and "Copyright: 2026 the Plimsett authors" in
           copyright_text, f"{name}: copyright says {copyright_text!r}")
    with gzip.open(os.path.join(documents, "changelog.Debian.gz"), "rt") as f:
        first = f.readline()
    expect(first.startswith(f"bytesettext ({version}-1) "), f"{name}: the changelog begins {first!r}")
    manual = os.path.join(unpacked, "usr", "share", "man", "man1", "bytesettext.1.gz")
    shown = subprocess.run(["man", "--warnings", "-l", manual], capture_output=True, text=True,
                           env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", LANG="C.UTF-8"))
    expect(shown.returncode == 0 and shown.stderr == "" and "bytesettext - " in shown.stdout,
           f"{name}: man shows the manual page with {shown.returncode}, {shown.stderr!r}")

    checked = subprocess.run(["lintian", "--fail-on", "error", path], capture_output=True,
                             text=True)
    errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
    expect(checked.returncode == 0 and not errors,
           f"{name}: lintian: {checked.returncode}, {checked.stdout}{checked.stderr}")


def main():
    source, build, scratch = (os.path.abspath(p) for p in sys.argv[1:])
    shutil.rmtree(scratch, ignore_errors=True)
    with open(os.path.join(source, "VERSION")) as f:
        version = f.readline().strip()
    epoch = 1700000000  # any commit's time; the zip must carry it
    dist = os.path.join(scratch, "dist")
    subprocess.run([sys.executable, os.path.join(source, "release", "package.py"), build, version,
                    str(epoch), dist], check=True, stdout=subprocess.DEVNULL)
    zip_name = f"plimsett-{version}-windows-x86.zip"
    deb_name = f"bytesettext_{version}-1_amd64.deb"
    expect(sorted(os.listdir(dist)) == sorted([zip_name, deb_name, "SHA256SUMS"]),
           f"dist holds {os.listdir(dist)}")

    unpacked = os.path.join(scratch, "unpacked")
    with zipfile.ZipFile(os.path.join(dist, zip_name)) as archive:
        expect(archive.namelist() == LISTING, f"the zip lists {archive.namelist()}")
        for info in archive.infolist():
            expect(info.date_time == time.gmtime(epoch)[:6], f"{info.filename}: {info.date_time}")
        archive.extractall(unpacked)

    def listed(folder):
        with open(os.path.join(folder, "SHA256SUMS"), encoding="ascii") as f:
            return [line.split("  ", 1)[1].rstrip("\n") for line in f]

    def verify(folder, what):
        verified = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=folder,
                                  capture_output=True, text=True)
        expect(verified.returncode == 0,
               f"sha256sum -c of {what}: {verified.stdout}{verified.stderr}")
        return verified.stdout

    expect(listed(dist) == [zip_name, deb_name], f"the published SHA256SUMS lists {listed(dist)}")
    expect(listed(unpacked) == PACKED_FILES, f"the zip's SHA256SUMS lists {listed(unpacked)}")
    expect(verify(dist, "the download") == f"{zip_name}: OK\n{deb_name}: OK\n",
           "the download was not checked")
    expect(verify(unpacked, "the unpacked zip").count(": OK\n") == len(PACKED_FILES),
           "the unpacked files were not all checked")

    def read(name):
        with open(os.path.join(unpacked, name), "rb") as f:
            return f.read()

    with open(os.path.join(build, "app", "plimsett.exe"), "rb") as f:
        expect(read("plimsett.exe") == f.read(), "plimsett.exe is not the tested build's")
    window = check_program("plimsett.exe", read("plimsett.exe"), check_image.GUI_SUBSYSTEM)
    manifest = window.resources().get(check_image.RT_MANIFEST, {}).get(1, {}).get(
        check_image.CHINESE_PRC)
    expect(manifest is not None, "plimsett.exe: no manifest")
    if manifest is not None:
        check_image.check_manifest(manifest, X86)
    check_program("bytesettext.exe", read("bytesettext.exe"), CONSOLE_SUBSYSTEM)

    # The web page: the web build's, one file that allows itself no request.
    page = os.path.join(os.path.dirname(build), "web", "web", "plimsett.html")
    with open(page, "rb") as f:
        expect(read("plimsett.html") == f.read(), "plimsett.html is not the web build's")
    expect(b"default-src 'none'" in read("plimsett.html"), "plimsett.html: no policy against requests")

    readme = read("README.txt")
    expect(readme.startswith(b"\xef\xbb\xbf"), "README.txt: no byte-order mark for Notepad")
    # bytesettext --help leaves the rest to README.txt: what a replaced file
    # keeps on Windows and which stops leave nothing.
    # It names what is published beside the zip, and the web pane's
    # address as the program has it built in.
    with open(os.path.join(source, "ui", "web_view.h"), encoding="utf-8") as f:
        pane = re.search(r'kMakerSiteAddress\[\] = "([^"]+)"', f.read()).group(1)
    check_windows_text("README.txt", readme,
                       [version, "Administrator rights", "bytesettext", "SHA256SUMS", "文本转换到文本型字节集",
                        "plimsett.html", "Ctrl+Break", "ended outright", "alternate data streams",
                        "creation time", "NUL", "exit status 141", deb_name, pane])
    # Its list of code pages is bytesettext's (scripts/write-docs.py draws it
    # in): line for line what --list-code-pages prints. Packing leaves no
    # mark of the drawn parts and no @VERSION@ in it.
    native = os.path.join(os.path.dirname(build), "native", "cli", "bytesettext")
    listed = subprocess.run([native, "--list-code-pages"], capture_output=True, text=True,
                            check=True).stdout.splitlines()
    text = readme.decode("utf-8-sig")
    # The list is a block of its own, after a blank line: a line of a
    # paragraph or a list item may start with a number too.
    shown = []
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if re.fullmatch(r"  \d+ \S.*", line) and (lines[i - 1].strip() == "" or shown
                                                  and lines[i - 1].strip() == shown[-1]):
            shown.append(line.strip())
    expect(shown == listed, f"README.txt lists the code pages {shown}, bytesettext {listed}")
    expect(re.search(r"(?m)^@[^\n]*@\r?$|@VERSION@", text) is None, "README.txt: a marker is left in it")
    check_windows_text("LICENSE.txt", read("LICENSE.txt"),
                       ["MIT License", "Copyright (c) 2026 the Plimsett authors"])

    if deb_name in os.listdir(dist):
        check_deb(os.path.join(dist, deb_name), version, epoch, scratch)

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("the release package is as it should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
