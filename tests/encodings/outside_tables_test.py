#!/usr/bin/env python3
"""The console code pages, exact both ways: every byte and every Unicode
scalar value against Microsoft's tables as Python's codecs carry them
(cp437, ...) and against glibc's iconv (IBM437, ...), which must agree with
each other first.

    outside_tables_test.py stream CODE_PAGE_TABLE...
    outside_tables_test.py page NODE MODULE_TABLES_JS MODULE.wasm

stream: what bytesettext converts with, as code_page_table N writes it
(the command may run another build's, through Wine): each byte and each
character alone, through the stream, and a character without a form
refused by name.
page: the page's module, as it reads a file of the code page's bytes and
writes a text in it (tests/page/module_tables.js); a zero, which no text
holds, is left out there, and every replacement is noted.

Each code page here must be one that bytesettext takes
(code_page_table --supported).
"""
import ctypes
import ctypes.util
import json
import re
import subprocess
import sys
import unittest

# Number: Python's codec, glibc's name.
ORACLES = {
    437: ("cp437", "IBM437"),
    850: ("cp850", "IBM850"),
    852: ("cp852", "IBM852"),
    866: ("cp866", "IBM866"),
}

SCALARS = [c for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]


class Iconv:
    """glibc's iconv, called in this process."""

    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t)]
    libc.iconv_close.argtypes = [ctypes.c_void_p]

    def __init__(self, to, source):
        self.cd = self.libc.iconv_open(to.encode(), source.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            raise OSError(f"iconv cannot convert {source} to {to}")
        self.out = ctypes.create_string_buffer(64)

    def convert(self, data):
        """The whole of `data` converted as a text of its own, or None."""
        self.libc.iconv(self.cd, None, None, None, None)
        source = ctypes.create_string_buffer(data, len(data))
        in_pointer = ctypes.cast(source, ctypes.c_char_p)
        in_left = ctypes.c_size_t(len(data))
        out_pointer = ctypes.cast(self.out, ctypes.c_char_p)
        out_left = ctypes.c_size_t(len(self.out))
        done = self.libc.iconv(self.cd, ctypes.byref(in_pointer), ctypes.byref(in_left),
                               ctypes.byref(out_pointer), ctypes.byref(out_left))
        if done == ctypes.c_size_t(-1).value or in_left.value != 0:
            return None
        if self.libc.iconv(self.cd, None, None, ctypes.byref(out_pointer),
                           ctypes.byref(out_left)) == ctypes.c_size_t(-1).value:
            return None
        return self.out.raw[:len(self.out) - out_left.value]


def python_tables(codec):
    decode, encode = {}, {}
    for byte in range(256):
        try:
            decode[byte] = ord(bytes([byte]).decode(codec))
        except UnicodeDecodeError:
            decode[byte] = None
    for c in SCALARS:
        try:
            form = chr(c).encode(codec)
        except UnicodeEncodeError:
            form = None
        encode[c] = form[0] if form is not None and len(form) == 1 else None
    return decode, encode


def glibc_tables(name):
    decoder, encoder = Iconv("UTF-32LE", name), Iconv(name, "UTF-32LE")
    decode, encode = {}, {}
    for byte in range(256):
        text = decoder.convert(bytes([byte]))
        decode[byte] = int.from_bytes(text, "little") if text is not None and len(text) == 4 else None
    for c in SCALARS:
        form = encoder.convert(c.to_bytes(4, "little"))
        encode[c] = form[0] if form is not None and len(form) == 1 else None
    return decode, encode


def run(command, *arguments):
    done = subprocess.run([*command, *arguments], capture_output=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} {' '.join(arguments)}: status {done.returncode}:\n"
                             f"{done.stderr.decode(errors='replace')}")
    return done.stdout.decode()


def stream_tables(command, page):
    """code_page_table N as tables: the lines of single bytes, each decoded
    and encoded again, and the runs of characters with their codes."""
    lines = run(command, str(page)).splitlines()
    decode, encode, odd = {}, {}, []
    part = None
    for line in lines:
        if line in ("decode", "encode"):
            part = line
            continue
        if part == "decode":
            match = re.fullmatch(r"([0-9A-F]{2}) (?:=([0-9A-F]+) =([0-9A-F]+)|!.*)", line)
            if match is None:
                if not re.fullmatch(r"[0-9A-F]{4} .*", line):
                    odd.append(line)
                continue
            byte = int(match.group(1), 16)
            if match.group(2) is None:
                decode[byte] = None
                continue
            text = bytes.fromhex(match.group(2)).decode()
            decode[byte] = ord(text) if len(text) == 1 else -1
            if match.group(3) != match.group(1):
                odd.append(line)  # not the same byte again
        elif part == "encode":
            match = re.fullmatch(r"U\+([0-9A-F]+)-U\+([0-9A-F]+) (none|([0-9A-F]+)-([0-9A-F]+))", line)
            if match is None:
                odd.append(line)  # a refusal that does not name the character
                continue
            first, last = int(match.group(1), 16), int(match.group(2), 16)
            code = None if match.group(4) is None else int(match.group(4), 16)
            for c in range(first, last + 1):
                if 0xD800 <= c <= 0xDFFF:
                    continue
                encode[c] = None if code is None or code > 0xFF else code + c - first
        elif line.startswith("code page"):
            continue
        else:
            odd.append(line)
    return decode, encode, odd


def page_tables(command, page):
    tables = json.loads(run(command, str(page)))
    decode = {int(byte): c for byte, c in tables["decode"].items()}
    encode = {int(c): byte for c, byte in tables["encode"].items()}
    return decode, encode, tables["notesBeyond"]


def differences(kind, got, expected, shown=8):
    wrong = [key for key in expected if got.get(key, "missing") != expected[key]]
    return [f"{kind} {key:#x}: {got.get(key, 'missing')!r}, not {expected[key]!r}"
            for key in wrong[:shown]] + ([f"... {len(wrong)} in all"] if len(wrong) > shown else [])


class OutsideTablesTest(unittest.TestCase):
    subject = None
    command = None
    outside = {}

    @classmethod
    def setUpClass(cls):
        for page, (codec, name) in ORACLES.items():
            cls.outside[page] = (python_tables(codec), glibc_tables(name))

    def test_the_outside_implementations_agree(self):
        for page, (python, glibc) in self.outside.items():
            with self.subTest(page=page):
                self.assertEqual(differences("decode", glibc[0], python[0]), [])
                self.assertEqual(differences("encode", glibc[1], python[1]), [])
                # Every byte is a character of these code pages.
                self.assertEqual([b for b, c in python[0].items() if c is None], [])

    def test_every_byte_and_every_character(self):
        taken = run(self.command, "--supported").split() if self.subject == "stream" else None
        for page, (python, _) in self.outside.items():
            with self.subTest(page=page):
                expected_decode, expected_encode = dict(python[0]), dict(python[1])
                if self.subject == "stream":
                    self.assertIn(str(page), taken)
                    decode, encode, odd = stream_tables(self.command, page)
                    self.assertEqual(odd, [])
                else:
                    decode, encode, beyond = page_tables(self.command, page)
                    self.assertEqual(beyond, {"decode": 0, "encode": 0})
                    del expected_decode[0], expected_encode[0]  # no text holds a zero
                self.assertEqual(differences("decode", decode, expected_decode), [])
                self.assertEqual(differences("encode", encode, expected_encode), [])


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("stream", "page"):
        sys.exit(__doc__)
    OutsideTablesTest.subject = sys.argv[1]
    OutsideTablesTest.command = sys.argv[2:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
