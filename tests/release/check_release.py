#!/usr/bin/env python3
"""What a Windows user downloads, checked as they would get it.

Usage: check_release.py SOURCE BUILD SCRATCH

Packs the release from BUILD (the x86 build the tests run) as make release
does and checks it: the zip's listing, times and texts; that both levels of
checksums verify with sha256sum -c itself as a user has them, the published
SHA256SUMS in the folder of the download (the zip and it, nothing else) and
the zip's own SHA256SUMS in the folder it is unpacked into; and that both programs are 32-bit x86 (the window program for the GUI, the
tool for the console) that import only Windows' own DLLs, the window
program with a manifest for x86.
"""
import os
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
    text = data.decode("utf-8-sig")
    for words in must_hold:
        expect(words in text, f"{name}: does not say {words!r}")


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
    expect(sorted(os.listdir(dist)) == sorted([zip_name, "SHA256SUMS"]),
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

    expect(listed(dist) == [zip_name], f"the published SHA256SUMS lists {listed(dist)}")
    expect(listed(unpacked) == PACKED_FILES, f"the zip's SHA256SUMS lists {listed(unpacked)}")
    expect(verify(dist, "the download") == f"{zip_name}: OK\n", "the download was not checked")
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
    check_windows_text("README.txt", readme,
                       [version, "Administrator rights", "bytesettext", "SHA256SUMS", "文本转换到文本型字节集",
                        "plimsett.html", "Ctrl+Break", "ended outright", "alternate data streams",
                        "creation time", "NUL", "exit status 141"])
    check_windows_text("LICENSE.txt", read("LICENSE.txt"),
                       ["MIT License", "Copyright (c) 2026 the Plimsett authors"])

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("the release package is as it should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
