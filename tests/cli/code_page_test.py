#!/usr/bin/env python3
"""bytesettext --code-page from outside, the same cases for every build.

    code_page_test.py PROGRAM...

PROGRAM... runs bytesettext: its path, or for a Windows build the command
that runs it under Wine followed by the path of bytesettext.exe. Each run
has a folder of its own as its working directory, and files are named
relative to it, so that a Windows build under Wine finds them too.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = []

# A character in each code page, and its bytes there as Windows' tables
# give them (936: the window's own numbers on a Chinese system).
SAMPLES = [
    # The console code pages: a letter and a box-drawing or Greek one.
    (437, "ñ╬π", "164,206,227"),
    (850, "ÿÐÆ", "152,209,146"),
    (852, "ŁŚő", "157,151,139"),
    (866, "Жжў", "134,166,247"),
    (874, "กข", "161,162"),
    (932, "日本", "147,250,150,123"),
    (936, "中文abc", "214,208,206,196,97,98,99"),
    (949, "한국", "199,209,177,185"),
    (950, "中文", "164,164,164,229"),
    (1250, "ŁŚ", "163,140"),
    (1251, "Жж", "198,230"),
    (1252, "é€", "233,128"),
    (1253, "Ωα", "217,225"),
    (1254, "ğş", "240,254"),
    (1255, "אש", "224,249"),
    (1256, "عرب", "218,209,200"),
    (1257, "ąž", "224,254"),
    (1258, "ươ", "253,245"),
    # GB18030-2022: two bytes, four in the plane (U+0080, U+E5E5's old
    # neighbour), a moved code (U+FE10), and past the plane (Extension B,
    # an emoji).
    (54936, "中\u0080\ufe10\U00020000😀", "214,208,129,48,129,48,166,217,149,50,130,54,148,57,252,54"),
    (65001, "中é", "228,184,173,195,169"),
]

# Inputs that a chunk boundary can cut badly: command, code page, input.
TRICKY = [
    ("encode", 65001, "a😀b".encode()),  # a four-byte UTF-8 character
    ("encode", 936, "\ufeff中文".encode()),  # a byte-order mark, then three-byte ones
    ("decode", 936, b"214,208,97,206,196"),  # double-byte characters
    ("decode", 65001, b"240,159,152,128,97"),  # a four-byte UTF-8 character
    ("decode", 936, "\ufeff９７,　98,".encode()),  # full-width digits, ideographic space
    ("encode", 65001, "\ufeff中😀".encode("utf-16-le")),  # a surrogate pair in UTF-16
    ("encode", 936, "\ufeff中文".encode("utf-16-be")),
    ("decode", 936, "\ufeff９７,98".encode("utf-16-le")),
    ("encode", 54936, "a\u0080😀中".encode()),  # forms longer than the UTF-8, four bytes
    ("decode", 54936, b"97,129,48,129,48,148,57,252,54,214,208"),  # four-byte codes
]

# What has no conversion: command, code page, input, the parts the message
# must hold (what, where, which code page).
REFUSALS = [
    ("encode", 936, "a😀".encode(), ["U+1F600 at offset 1", "code page 936"]),
    ("encode", 1252, "ab中".encode(), ["U+4E2D at offset 2", "code page 1252"]),
    ("encode", 437, "a€".encode(), ["U+20AC at offset 1", "code page 437"]),
    # No best fit: glibc's own CP932 would give 5C, a backslash.
    ("encode", 932, "¥".encode(), ["U+00A5 at offset 0", "code page 932"]),
    ("encode", 936, "\ufeffa€😀".encode(), ["U+1F600 at offset 7"]),
    ("encode", 936, b"ab\xc3(", ["byte C3 at offset 2", "not UTF-8"]),
    ("encode", 936, b"ab\xe4\xb8", ["bytes E4 B8 at offset 2", "not UTF-8"]),
    ("encode", 65001, b"\xed\xa0\x80", ["byte ED at offset 0", "not UTF-8"]),  # a surrogate
    ("encode", 936, b"\xc0\xaf", ["byte C0 at offset 0", "not UTF-8"]),  # overlong
    # A zero byte cuts the sequence before it: that is what is named.
    ("encode", 936, b"a\xe4\x00", ["byte E4 at offset 1", "not UTF-8"]),
    ("decode", 936, b"97,214", ["byte D6 at offset 1", "code page 936"]),
    ("decode", 936, b"97,129,32,98", ["bytes 81 20 at offset 1", "code page 936"]),
    ("decode", 932, b"160", ["byte A0 at offset 0", "code page 932"]),
    ("decode", 65001, b"97,228,184", ["bytes E4 B8 at offset 1", "code page 65001"]),
    ("decode", 54936, b"97,128", ["byte 80 at offset 1", "code page 54936"]),
    ("decode", 54936, b"97,129,48,129", ["bytes 81 30 81 at offset 1", "code page 54936"]),
    ("decode", 54936, b"97,129,48,32,98", ["bytes 81 30 20 at offset 1", "code page 54936"]),
    # Past the plane's last four-byte code, and past U+10FFFF.
    ("decode", 54936, b"132,49,165,48", ["bytes 84 31 A5 30 at offset 0", "code page 54936"]),
    ("decode", 54936, b"97,227,50,154,54", ["bytes E3 32 9A 36 at offset 1", "code page 54936"]),
    ("encode", 54936, b"a\xed\xa0\x80", ["byte ED at offset 1", "not UTF-8"]),
]


def run(arguments, stdin=b"", folder=None):
    return subprocess.run(PROGRAM + arguments, input=stdin, cwd=folder, capture_output=True,
                          timeout=120)


def one_line(err):
    text = err.decode(errors="replace")
    return text.endswith("\n") and "\n" not in text.rstrip("\r\n")


class Folder:
    """A folder of its own for a run, with files named relative to it."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="bytesettext-code-page-")
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.path)

    def write(self, name, content):
        with open(os.path.join(self.path, name), "wb") as file:
            file.write(content)

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as file:
            return file.read()

    def names(self):
        return sorted(os.listdir(self.path))


class CodePageTest(unittest.TestCase):
    def convert(self, arguments, stdin):
        done = run(arguments, stdin)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        return done.stdout

    def test_the_window_numbers_of_a_utf8_text_and_back(self):
        self.assertEqual(self.convert(["encode", "--code-page", "936"], "中文abc".encode()),
                         b"214,208,206,196,97,98,99")
        self.assertEqual(self.convert(["decode", "--code-page=936"], b"214,208,206,196,97,98,99"),
                         "中文abc".encode())

    def listed(self):
        """The code pages --list-code-pages prints: number and name, a line each."""
        lines = self.convert(["--list-code-pages"], b"").decode().splitlines()
        pages = [re.fullmatch(r"(\d+) (\S.*)", line) for line in lines]
        self.assertTrue(all(pages), lines)
        return [int(page.group(1)) for page in pages]

    # What it lists is what --code-page takes, and each has its sample here.
    def test_the_list_of_code_pages_is_what_it_takes(self):
        listed = self.listed()
        self.assertEqual(sorted({page for page, _, _ in SAMPLES}), listed)
        for page in listed:
            with self.subTest(page=page):
                self.assertEqual(self.convert(["encode", f"--code-page={page}"], b"abc"), b"97,98,99")

    def test_samples_of_every_code_page_both_ways(self):
        for page, text, numbers in SAMPLES:
            with self.subTest(page=page):
                self.assertEqual(self.convert(["encode", f"--code-page={page}"], text.encode()),
                                 numbers.encode())
                self.assertEqual(self.convert(["decode", f"--code-page={page}"], numbers.encode()),
                                 text.encode())

    def test_files_in_and_out(self):
        with Folder() as folder:
            folder.write("in", "\ufeff中文abc".encode())
            done = run(["encode", "in", "-o", "out", "--code-page", "936"], folder=folder.path)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(folder.read("out"), b"214,208,206,196,97,98,99")
            done = run(["decode", "out", "-o", "back", "--code-page", "936"], folder=folder.path)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(folder.read("back"), "中文abc".encode())
            self.assertEqual(folder.names(), ["back", "in", "out"])

    # Windows keeps a letter and the accent after it apart; glibc's CP1258
    # would join them into one character.
    def test_no_letters_and_accents_joined(self):
        self.assertEqual(self.convert(["decode", "--code-page=1258"], b"65,236"), "A\u0301".encode())
        self.assertEqual(self.convert(["encode", "--code-page=1258"], "A\u0301".encode()), b"65,236")

    def test_utf8_passes_as_it_is(self):
        text = "a😀\ufeff中".encode()
        numbers = ",".join(map(str, text)).encode()
        self.assertEqual(self.convert(["encode", "--code-page=65001"], text), numbers)
        self.assertEqual(self.convert(["decode", "--code-page=65001"], numbers), text)

    # Every chunk size from 1 to the input's length puts a boundary at
    # every position; the result must be that of the whole input.
    def test_chunk_boundaries_anywhere(self):
        for command, page, data in TRICKY:
            whole = self.convert([command, f"--code-page={page}"], data)
            for size in range(1, len(data)):
                with self.subTest(command=command, page=page, chunk_size=size):
                    self.assertEqual(self.convert([command, f"--code-page={page}",
                                                   f"--chunk-size={size}"], data), whole)

    def test_refusals_name_what_and_where_and_leave_out_alone(self):
        for command, page, data, parts in REFUSALS:
            with self.subTest(command=command, page=page, data=data), Folder() as folder:
                folder.write("in", data)
                folder.write("out", b"what was there before")
                done = run([command, "in", "-o", "out", f"--code-page={page}"], folder=folder.path)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertTrue(one_line(done.stderr), done.stderr)
                for part in parts:
                    self.assertIn(part, done.stderr.decode())
                self.assertIn("nothing was written to 'out'", done.stderr.decode())
                self.assertEqual(done.stdout, b"")
                self.assertEqual(folder.read("out"), b"what was there before")
                self.assertEqual(folder.names(), ["in", "out"])

    def result_before_refusal(self, command, page, data, parts):
        """The result of what comes before the place a refusal names."""
        offset = int(re.search(r"at offset (\d+)", parts[0]).group(1))
        if command == "encode":
            return self.convert(["encode", f"--code-page={page}"], data[:offset])
        # Among the decoded bytes: those before it, written out from the page.
        decoded = self.convert(["decode"], data)[:offset]
        numbers = ",".join(map(str, decoded)).encode()
        return self.convert(["decode", f"--code-page={page}"], numbers)

    # Wherever the chunks end, a refusal names the same thing and place, and
    # says truly whether anything reached standard output before it; what
    # did is the result of a part of what comes before that place.
    def test_refusals_alike_at_every_chunk_size(self):
        def what_and_where(stderr):
            return stderr.split(b"; ")[0]

        for command, page, data, parts in REFUSALS:
            whole = run([command, f"--code-page={page}"], data)
            before = self.result_before_refusal(command, page, data, parts)
            for size in range(1, len(data) + 1):
                with self.subTest(command=command, page=page, data=data, chunk_size=size):
                    done = run([command, f"--code-page={page}", f"--chunk-size={size}"], data)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(what_and_where(done.stderr), what_and_where(whole.stderr))
                    said = (b"is incomplete" if done.stdout
                            else b"nothing was written to standard output")
                    self.assertIn(said, done.stderr)
                    self.assertEqual(done.stdout, before[:len(done.stdout)],
                                     f"not the start of {before!r}")

    # Decoding reads the numbers while the bytes before them are turned into
    # text: a byte that is no character comes first, though the reading has
    # already met a zero byte further on; and what was written is said truly.
    def test_a_refusal_comes_before_a_zero_byte_further_on(self):
        after = b"98," * 2000 + b"\0"
        for data in [b"97,255," + after, b"97," * 30000 + b"255," + after]:
            for size in [1, 9, 4096]:
                with self.subTest(size=size, length=len(data)):
                    done = run(["decode", "--code-page=936", f"--chunk-size={size}"], data)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn(b"byte FF at offset", done.stderr)
                    said = (b"is incomplete" if done.stdout
                            else b"nothing was written to standard output")
                    self.assertIn(said, done.stderr)
                    self.assertEqual(done.stdout, b"a" * len(done.stdout))

    # The byte-set text is UTF-8 too, turned into the code page as the page
    # turns a field's text: full-width digits are 936's, a character the
    # code page lacks and bytes that are no UTF-8 become ?, a piece that is
    # then named; a UTF-8 byte-order mark is skipped.
    def test_decode_reads_the_byte_set_text_in_the_code_page(self):
        cases = [
            (936, "\ufeff９７,98".encode(), b"ab", None),
            (936, b"97,\xff,98", b"ab", "the piece '?' at character 4 is not one byte: it holds no number"),
            (936, b"97,98\xe4", b"ab", "the piece '98?' at character 4"),  # cut off at the end
            (1252, "97,中".encode(), b"a", "the piece '?' at character 4"),
        ]
        for page, data, result, named in cases:
            with self.subTest(page=page, data=data):
                done = run(["decode", f"--code-page={page}"], data)
                self.assertEqual((done.returncode, done.stdout), (0, result), done.stderr)
                if named is None:
                    self.assertEqual(done.stderr, b"")
                else:
                    self.assertTrue(one_line(done.stderr), done.stderr)
                    self.assertIn(named, done.stderr.decode())
                    strict = run(["decode", "--strict", f"--code-page={page}"], data)
                    self.assertEqual(strict.returncode, 2, strict.stderr)
                    self.assertIn(named, strict.stderr.decode())

    # A file with a UTF-16 byte-order mark is read as UTF-16 (as the page
    # reads it), little- or big-endian.
    def test_utf16_after_its_mark(self):
        for codec in ["utf-16-le", "utf-16-be"]:
            with self.subTest(codec=codec):
                self.assertEqual(self.convert(["encode", "--code-page=936"],
                                              "\ufeff中文abc".encode(codec)),
                                 b"214,208,206,196,97,98,99")
                self.assertEqual(self.convert(["decode", "--code-page=936"],
                                              "\ufeff214,208,９７".encode(codec)), "中a".encode())
                self.assertEqual(self.convert(["encode", "--code-page=65001"],
                                              "\ufeff😀".encode(codec)), b"240,159,152,128")
        # What is no UTF-16 stops encode, named with its offset in the file.
        for data, named in [(b"\xff\xfea\x00\x00\xd8b\x00", "bytes 00 D8 at offset 4 are not UTF-16"),
                            (b"\xfe\xff\x00a\xdc\x00", "bytes DC 00 at offset 4 are not UTF-16"),
                            (b"\xff\xfea\x00b", "byte 62 at offset 4 is not UTF-16")]:
            with self.subTest(data=data):
                done = run(["encode", "--code-page=936"], data)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(named, done.stderr.decode())
        # decode reads it as the page does: U+FFFD, which 936 lacks, is ?.
        done = run(["decode", "--code-page=936"], b"\xff\xfe9\x007\x00\x00\xd8")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, b"a")
        self.assertIn("the piece '97?' at character 1", done.stderr.decode())

    # Without --code-page a file is bytes as it stands: one in UTF-16 is
    # refused at its first zero byte, with a hint.
    def test_utf16_without_a_code_page_is_refused_with_a_hint(self):
        for command in ["encode", "decode"]:
            for data, hinted in [("\ufeffabc".encode("utf-16-le"), True),
                                 ("\ufeffabc".encode("utf-16-be"), True),
                                 (b"ab\x00c", False)]:
                with self.subTest(command=command, data=data):
                    done = run([command], data)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertTrue(one_line(done.stderr), done.stderr)
                    self.assertIn("zero byte", done.stderr.decode())
                    self.assertEqual("--code-page N reads it as UTF-16" in done.stderr.decode(),
                                     hinted)

    def test_unsupported_code_pages_are_usage_errors_that_name_them(self):
        for value, named in [("52936", "52936"), ("0", "0"), ("20127", "20127"), ("utf8", "utf8"),
                             ("-936", "-936"), ("", "''")]:
            with self.subTest(value=value):
                done = run(["encode", f"--code-page={value}"], b"abc")
                self.assertEqual(done.returncode, 64, done.stderr)
                self.assertTrue(one_line(done.stderr), done.stderr)
                self.assertIn(named, done.stderr.decode())
                self.assertEqual(done.stdout, b"")
        done = run(["encode", "--code-page=936", "--code-page=950"], b"abc")
        self.assertEqual(done.returncode, 64, done.stderr)

    def test_help_explains_the_option_with_the_example(self):
        help_text = self.convert(["--help"], b"").decode()
        self.assertIn("--code-page", help_text)
        # Status 2 names the refusals of --code-page that give it.
        status_two = re.search(r"2 the input holds(.*?); 64", help_text, re.S).group(1)
        for said in ["a character N has no form", "no UTF-8", "no text of"]:
            self.assertIn(said, " ".join(status_two.split()))
        # Where the manual is, besides man.
        self.assertIn("README.txt", help_text)
        self.assertIn("printf '中文abc' | bytesettext encode --code-page 936", help_text)
        self.assertIn("214,208,206,196,97,98,99", help_text)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    # The runs have working directories of their own.
    PROGRAM = [os.path.abspath(word) if os.path.exists(word) else word for word in sys.argv[1:]]
    unittest.main(argv=sys.argv[:1], verbosity=2)
