#!/usr/bin/env python3
"""What the programs that print a text's bytes print, for a table of texts
and code pages: the outside truth that bytesettext's forms and the page's
are held against.

    oracles.py --json [--work FOLDER]

prints a JSON list of {"text", "code_page", "form", "tool", "printed"}:
`printed` is exactly what `tool` prints for the bytes of `text` in code page
`code_page`, and `form` is the form that reads it back. The tools:
- java: Java 17's Arrays.toString(text.getBytes(charset)) (form signed),
  compiled from ByteArrays.java into FOLDER (a temporary folder where none
  is given);
- python-hex: Python 3's bytes.hex(' ') (form hex);
- python-repr: the repr of Python 3's bytes (form escape), only for texts
  none of whose bytes is printable ASCII, which repr would print as itself;
- xxd: xxd -p (form hex), 30 bytes a line.
A tool that is missing leaves its rows out, and says so on standard error.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The texts and code pages: ASCII; Chinese in GBK and in GB18030 (with a
# character of four bytes there, and one past the BMP); Japanese; Cyrillic
# in Windows' and in DOS's code page; Greek; UTF-8; bytes from 0x80 up in
# every code page.
CASES = [
    ("abc Hello, world!", 1252),
    ("café 50€", 1252),
    ("中文字节集", 936),
    ("中文字节集的文本，一行写不下的字节。", 936),  # more than a line of xxd's
    ("中文\u0080😀", 54936),
    ("日本語のテキスト", 932),
    ("Привет", 1251),
    ("Привет, мир", 866),
    ("Ελληνικά", 1253),
    ("中文é😀", 65001),
]

# Each code page as Java's charsets and Python's codecs name it, where
# they have Windows' table of it.
JAVA_CHARSETS = {
    866: "IBM866", 932: "windows-31j", 936: "x-mswin-936", 1251: "windows-1251",
    1252: "windows-1252", 1253: "windows-1253", 54936: "GB18030", 65001: "UTF-8",
}
PYTHON_CODECS = {
    866: "cp866", 932: "cp932", 936: "cp936", 1251: "cp1251", 1252: "cp1252",
    1253: "cp1253", 54936: "gb18030", 65001: "utf-8",
}


def missing(tool, why):
    print(f"oracles.py: no rows from {tool}: {why}", file=sys.stderr)
    return []


def java_rows(folder):
    javac, java = shutil.which("javac"), shutil.which("java")
    if javac is None or java is None:
        return missing("java", "no javac and java (Debian's openjdk-17-jdk-headless)")
    here = os.path.dirname(os.path.abspath(__file__))
    done = subprocess.run([javac, "-d", folder, os.path.join(here, "ByteArrays.java")],
                          capture_output=True, text=True)
    if done.returncode != 0:
        return missing("java", f"javac failed (Java 17 or later is needed): {done.stderr.strip()}")
    lines = "".join(f"{JAVA_CHARSETS[page]}\t{text.encode().hex()}\n" for text, page in CASES)
    # GB18030 as code page 54936 is: the 2022 edition.
    done = subprocess.run([java, "-Djdk.charset.GB18030=2022", "-cp", folder, "ByteArrays"],
                          input=lines, capture_output=True, text=True)
    if done.returncode != 0:
        return missing("java", f"java failed: {done.stderr.strip()}")
    printed = done.stdout.splitlines()
    return [row(text, page, "signed", "java", out) for (text, page), out in zip(CASES, printed)]


def python_rows():
    rows = []
    for text, page in CASES:
        data = text.encode(PYTHON_CODECS[page])
        rows.append(row(text, page, "hex", "python-hex", data.hex(" ")))
        if all(b < 0x20 or b >= 0x7F for b in data):
            rows.append(row(text, page, "escape", "python-repr", repr(data)))
    return rows


def xxd_rows():
    xxd = shutil.which("xxd")
    if xxd is None:
        return missing("xxd", "no xxd (Debian's xxd, or vim-common before Debian 12)")
    rows = []
    for text, page in CASES:
        done = subprocess.run([xxd, "-p"], input=text.encode(PYTHON_CODECS[page]),
                              capture_output=True, check=True)
        rows.append(row(text, page, "hex", "xxd", done.stdout.decode("ascii")))
    return rows


def row(text, page, form, tool, printed):
    return {"text": text, "code_page": page, "form": form, "tool": tool, "printed": printed}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--json", action="store_true", required=True,
                        help="print the rows as a JSON list")
    parser.add_argument("--work", help="where Java's class is compiled")
    args = parser.parse_args()
    if args.work:
        os.makedirs(args.work, exist_ok=True)
        rows = java_rows(args.work)
    else:
        with tempfile.TemporaryDirectory() as folder:
            rows = java_rows(folder)
    rows += python_rows() + xxd_rows()
    json.dump(rows, sys.stdout, ensure_ascii=False, indent=1)
    print()


if __name__ == "__main__":
    main()
