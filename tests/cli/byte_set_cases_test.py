#!/usr/bin/env python3
"""The shared table of byte-set texts (tests/byte_set_text_cases.json)
through bytesettext decode --code-page N: the decoded text, the warning that
counts the pieces not read as one byte and names the first, --strict's
refusal of that same piece, and -q. At every chunk size, so that a
character cut by a chunk boundary reads as if whole.

    byte_set_cases_test.py TABLE PROGRAM...
"""
import json
import subprocess
import sys
import unittest

PROGRAM = []
CASES = []


def run(arguments, stdin):
    return subprocess.run(PROGRAM + arguments, input=stdin, capture_output=True, timeout=120)


def named(case):
    """What the messages say of the first piece not read as one byte."""
    return f"the piece '{case['first']}' at character {case['firstAt']} is not one byte"


def counted(case):
    n = case["pieces"]
    return f"{n} piece was" if n == 1 else f"{n} pieces were"


class ByteSetCasesTest(unittest.TestCase):
    def test_decode_reads_as_the_page_and_names_the_same_pieces(self):
        for case in CASES:
            with self.subTest(case["what"]):
                byte_set = case["byteSet"].encode()
                done = run(["decode", f"--code-page={case['codePage']}"], byte_set)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout, case["text"].encode())
                err = done.stderr.decode()
                if case["pieces"] == 0:
                    self.assertEqual(err, "")
                    continue
                self.assertTrue(err.endswith("\n") and err.count("\n") == 1, err)
                self.assertIn(f"warning: standard input: {counted(case)} not read as exactly one byte", err)
                self.assertIn("; the first: " + named(case) + ":", err)
                self.assertIn("decode --strict refuses", err)
                # Quiet: the same output, and nothing said.
                quiet = run(["decode", "-q", f"--code-page={case['codePage']}"], byte_set)
                self.assertEqual((quiet.returncode, quiet.stdout, quiet.stderr), (0, done.stdout, b""))

    def test_strict_refuses_the_piece_the_warning_names(self):
        for case in CASES:
            with self.subTest(case["what"]):
                done = run(["decode", "--strict", f"--code-page={case['codePage']}"],
                           case["byteSet"].encode())
                if case["pieces"] == 0:
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertEqual(done.stdout, case["text"].encode())
                else:
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn(named(case), done.stderr.decode())

    def test_every_chunk_size_gives_the_same(self):
        for case in CASES:
            byte_set = case["byteSet"].encode()
            whole = run(["decode", f"--code-page={case['codePage']}"], byte_set)
            for size in range(1, len(byte_set) + 1):
                with self.subTest(case["what"], chunk_size=size):
                    done = run(["decode", f"--code-page={case['codePage']}", f"--chunk-size={size}"],
                               byte_set)
                    self.assertEqual((done.returncode, done.stdout, done.stderr),
                                     (0, whole.stdout, whole.stderr))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as table:
        CASES = json.load(table)["cases"]
    PROGRAM = sys.argv[2:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
