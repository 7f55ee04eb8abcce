#!/usr/bin/env python3
"""encode at a terminal ends its output with a line break, so that the
shell's prompt starts a line of its own; a file, a pipe and -o OUT get
exactly the byte-set text, and decode's bytes are never added to.

    terminal_test.py PROGRAM
"""
import os
import pty
import subprocess
import sys
import tempfile
import unittest

PROGRAM = ""


def at_terminal(arguments, stdin):
    """Standard output on a pseudo-terminal: what it shows, with its own
    line ends (LF as CR LF) written back as LF."""
    main, side = pty.openpty()
    try:
        done = subprocess.run([PROGRAM] + arguments, input=stdin, stdout=side,
                              stderr=subprocess.PIPE, timeout=60)
        os.close(side)
        side = -1
        shown = b""
        while True:
            try:
                piece = os.read(main, 4096)
            except OSError:  # the terminal's other side is closed: all read
                break
            if not piece:
                break
            shown += piece
        return done.returncode, shown.replace(b"\r\n", b"\n"), done.stderr
    finally:
        if side >= 0:
            os.close(side)
        os.close(main)


class TerminalTest(unittest.TestCase):
    def test_encode_ends_its_line_at_a_terminal(self):
        self.assertEqual(at_terminal(["encode"], b"abc"), (0, b"97,98,99\n", b""))
        self.assertEqual(at_terminal(["encode"], b""), (0, b"\n", b""))
        self.assertEqual(at_terminal(["encode", "--code-page=936"], "中".encode()),
                         (0, b"214,208\n", b""))

    def test_elsewhere_exactly_the_result(self):
        piped = subprocess.run([PROGRAM, "encode"], input=b"abc", capture_output=True)
        self.assertEqual(piped.stdout, b"97,98,99")
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out")
            with open(out, "wb") as file:
                subprocess.run([PROGRAM, "encode"], input=b"abc", stdout=file, check=True)
            with open(out, "rb") as file:
                self.assertEqual(file.read(), b"97,98,99")
            # -o OUT while standard output is a terminal.
            self.assertEqual(at_terminal(["encode", "-o", out], b"xyz"), (0, b"", b""))
            with open(out, "rb") as file:
                self.assertEqual(file.read(), b"120,121,122")
        # decode writes the bytes and nothing more.
        self.assertEqual(at_terminal(["decode"], b"97,98"), (0, b"ab", b""))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
