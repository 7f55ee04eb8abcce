#!/usr/bin/env python3
"""Runs every shell example in the documents and compares what it writes to
standard output and to standard error, and its exit status, with what the
document shows.

Usage: doc_examples.py SOURCE PROGRAM_FOLDER

The documents are README.md, docs/*.md, the manual page's source
docs/bytesettext.1.scd and release/README.txt. Every displayed block in them
(an indented or fenced block in Markdown, a ``` block in the manual, a block
indented by two blanks in README.txt) is one of:

- an example: its first line starts with a prompt, "$ " (a POSIX shell) or
  "> " (a Windows command prompt, for commands that read the same in sh).
  Each command is followed by what it writes to standard output, then, after
  a line "[standard error]", what it writes there, then "[exit status N]"
  where N is not 0. What is not shown is expected to be empty, and 0. A line
  of output that ends in a backslash is folded: it goes on in the next line.
  A command line that ends in a backslash goes on in the next too, as in sh;
- an example that the tests cannot run: its first line is
  "# Not run by the tests: WHY", and WHY must be said;
- no example: a synopsis (its lines hold "["), a table or a drawing. Such a
  block must not start a line with a command a reader would type.

Each document's examples run in order, in a folder of their own that holds
the files the document speaks of (FIXTURES), with PROGRAM_FOLDER first in
PATH and in the C.UTF-8 locale; "<version>" and "@VERSION@" stand for the
version in the file VERSION.
"""
import glob
import hashlib
import os
import re
import subprocess
import sys
import tempfile

PROMPT = re.compile(r"^(\$|>) ")
NOT_RUN = re.compile(r"^# Not run by the tests: (\S.*)$")
STANDARD_ERROR = "[standard error]"
EXIT_STATUS = re.compile(r"^\[exit status (\d+)\]$")
# Commands a reader might type: a block that starts a line with one of these
# and has no prompt is an example that escaped its checked form.
COMMANDS = {"bytesettext", "make", "cmake", "ctest", "sha256sum", "certutil",
            "Get-FileHash", "man", "apt", "apt-get", "sudo", "printf", "echo", "cat", "od"}


def document_names(source):
    names = ["README.md"] + sorted(os.path.relpath(p, source)
                                   for p in glob.glob(os.path.join(source, "docs", "*.md")))
    return names + ["docs/bytesettext.1.scd", "release/README.txt"]


def blocks(name, text):
    """(line number of the block's first line, its lines as shown)."""
    lines = text.split("\n")
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^(\s*)```", line)
        if fence and not name.endswith(".txt"):
            indent = fence.group(1)
            start = i + 1
            i += 1
            while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
                i += 1
            body = [l[len(indent):] if l.startswith(indent) else l for l in lines[start:i]]
            if name.endswith(".scd"):
                # In scdoc's blocks a backslash escapes what follows it.
                body = [re.sub(r"\\(.)", r"\1", l) for l in body]
            found.append((start + 1, body))
            i += 1
            continue
        indent = "  " if name.endswith(".txt") else "    "
        previous_blank = i == 0 or lines[i - 1].strip() == "" or lines[i - 1].startswith("<!--")
        if name.endswith((".md", ".txt")) and previous_blank and line.startswith(indent) \
                and line.strip():
            start = i
            while i < len(lines) and (lines[i].startswith(indent) or lines[i].strip() == ""):
                i += 1
            while i > start and lines[i - 1].strip() == "":
                i -= 1
            found.append((start + 1, [l[len(indent):] for l in lines[start:i]]))
            continue
        i += 1
    return found


class Example:
    def __init__(self, line, command):
        self.line = line
        self.command = command
        self.out = []
        self.err = []
        self.status = 0


def parse(line_number, body):
    """The examples of one block; raises ValueError where the form is broken."""
    examples = []
    stream = None
    folded = False
    continued = False
    for offset, line in enumerate(body):
        number = line_number + offset
        if continued:
            examples[-1].command += "\n" + line
            continued = line.endswith("\\")
            continue
        prompt = PROMPT.match(line)
        if prompt and not folded:
            examples.append(Example(number, line[prompt.end():]))
            stream = examples[-1].out
            continued = line.endswith("\\")
            continue
        if not examples:
            raise ValueError(f"line {number}: an example starts with a prompt, '$ ' or '> '")
        if line == STANDARD_ERROR and not folded:
            stream = examples[-1].err
            continue
        status = EXIT_STATUS.match(line)
        if status and not folded:
            examples[-1].status = int(status.group(1))
            stream = None
            continue
        if stream is None:
            raise ValueError(f"line {number}: output after the exit status")
        if folded:
            stream[-1] += line
        else:
            stream.append(line)
        folded = stream[-1].endswith("\\")
        if folded:
            stream[-1] = stream[-1][:-1]
    if folded or continued:
        raise ValueError("the last line ends in a backslash")
    return examples


def shown(lines):
    return "\n".join(lines)


def written(data):
    # A document cannot show whether the last line ends in a line break.
    text = data.decode("utf-8", "backslashreplace")
    return text[:-1] if text.endswith("\n") else text


def release_sums(version):
    """The download's SHA256SUMS, for a folder that holds only the zip."""
    def line(name, content):
        return f"{hashlib.sha256(content).hexdigest()}  {name}\n"
    return (line(f"plimsett-{version}-windows-x86.zip", b"the zip") +
            line(f"bytesettext_{version}-1_amd64.deb", b"the package")).encode()


# The files a document's examples speak of, by document.
FIXTURES = {
    "docs/release.md": {
        "SHA256SUMS": release_sums,
        "plimsett-{version}-windows-x86.zip": b"the zip",
    },
    "release/README.txt": {
        # A text saved on a Chinese Windows in its ANSI code page (936), one
        # saved by Notepad as UTF-8, and numbers typed with blanks.
        "letter.txt": "中文abc".encode("gbk"),
        "note.txt": "中文abc".encode("utf-8"),
        "typed.txt": b"97 98 99",
        "SHA256SUMS": release_sums,
        "plimsett-{version}-windows-x86.zip": b"the zip",
    },
}


def main():
    source, programs = sys.argv[1:3]
    with open(os.path.join(source, "VERSION")) as f:
        version = f.readline().strip()
    environment = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8",
                       PATH=os.path.abspath(programs) + os.pathsep + os.environ.get("PATH", ""))
    failures = []
    ran = 0
    not_run = []
    for name in document_names(source):
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read()
        with tempfile.TemporaryDirectory() as folder:
            for path, content in FIXTURES.get(name, {}).items():
                with open(os.path.join(folder, path.format(version=version)), "wb") as f:
                    f.write(content(version) if callable(content) else content)
            for line_number, body in blocks(name, text):
                where = f"{name}:{line_number}"
                mark = NOT_RUN.match(body[0])
                if mark:
                    not_run.append(f"{where}: {mark.group(1)}")
                    continue
                if body[0].startswith("#"):
                    failures.append(f"{where}: a mark says 'Not run by the tests: WHY'")
                    continue
                if not PROMPT.match(body[0]):
                    for offset, line in enumerate(body):
                        words = line.split()
                        if words and words[0] in COMMANDS and "[" not in line:
                            failures.append(f"{name}:{line_number + offset}: a command without "
                                            f"its prompt and output: {line}")
                    continue
                try:
                    examples = parse(line_number, body)
                except ValueError as error:
                    failures.append(f"{where}: {error}")
                    continue
                for example in examples:
                    ran += 1
                    command = example.command.replace("<version>", version).replace(
                        "@VERSION@", version)
                    done = subprocess.run(["sh", "-c", command], cwd=folder, env=environment,
                                          capture_output=True, timeout=60)
                    expected = [shown(lines).replace("<version>", version).replace(
                        "@VERSION@", version) for lines in (example.out, example.err)]
                    got = [written(done.stdout), written(done.stderr)]
                    problems = []
                    for stream, want, have in zip(("standard output", "standard error"),
                                                  expected, got):
                        if want != have:
                            problems.append(f"  {stream}, shown:\n{indent(want)}\n"
                                            f"  written:\n{indent(have)}")
                    if done.returncode != example.status:
                        problems.append(f"  exit status {done.returncode}, shown "
                                        f"{example.status}")
                    if problems:
                        failures.append(f"{name}:{example.line}: $ {example.command}\n" +
                                        "\n".join(problems))
    for line in not_run:
        print("not run:", line)
    for failure in failures:
        print("FAILED:", failure)
    print(f"{ran} examples run, {len(not_run)} blocks not run (each saying why), "
          f"{len(failures)} failed")
    return 1 if failures else 0


def indent(text):
    return "\n".join("    |" + line for line in text.split("\n"))


if __name__ == "__main__":
    sys.exit(main())
