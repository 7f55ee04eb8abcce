#!/usr/bin/env python3
"""Writes the parts of the documents that are drawn from elsewhere, so that
each rule is written once: the exit statuses from the program's table
(cli/failure.h), the synopsis from bytesettext --help, the code pages from
theirs (encodings/code_pages.cpp), and passages of the manual page and of
docs/release.md where another document says the same.

Usage: write-docs.py [--check] BUILD
  BUILD    a native build folder: its cli/bytesettext and
           tests/docs/program_facts
  --check  write nothing; list each part that differs from its source and
           exit 1 if any does (the test native.docs.generated)

A drawn part lies between two marks, which name its source:
  Markdown     <!-- generated from SOURCE -->  ...  <!-- end of generated text -->
  scdoc        ; generated from SOURCE          ...  ; end of generated text
  README.txt   @generated from SOURCE@          ...  @end of generated text@
(release/package.py leaves README.txt's marks out of the release.) A source
is "the exit statuses", "the usage of bytesettext --help", "the output of
bytesettext ARGUMENTS" (a list the program gives, line for line: a list in
the manual page, lines shown as they are elsewhere), "the code pages that
read full-width digits" (a sentence that names them), or a part of a
document, "FILE, part NAME", marked there as
  Markdown     <!-- part NAME -->  ...  <!-- end of part -->
  scdoc        ; part NAME          ...  ; end of part
"""
import glob
import os
import re
import subprocess
import sys
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH = {"md": 72, "scd": 76, "txt": 76}
MARKS = {
    "md": (r"<!-- generated from (.+?) -->", "<!-- end of generated text -->",
           "<!-- part {} -->", "<!-- end of part -->"),
    "scd": (r"; generated from (.+)", "; end of generated text", "; part {}", "; end of part"),
    "txt": (r"@generated from (.+?)@", "@end of generated text@", None, None),
}


def kind(name):
    return {".md": "md", ".scd": "scd", ".txt": "txt"}[os.path.splitext(name)[1]]


def documents():
    # The manual page first: the others draw its parts, which may hold
    # drawn parts of their own.
    names = ["docs/bytesettext.1.scd", "README.md"]
    names += sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "docs", "*.md")))
    return names + ["release/README.txt"]


def read(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as f:
        return f.read()


# A passage as blocks: ("paragraph", words), ("item", words) of a list, or
# ("code", lines) shown as they are.
def passage(text, of):
    found = []
    fenced = None
    for line in text.split("\n"):
        if line.startswith(";" if of == "scd" else "<!--"):
            continue
        if of == "scd" and line.strip() == "```":
            if fenced is None:
                fenced = []
            else:
                found.append(("code", [re.sub(r"\\(.)", r"\1", l) for l in fenced]))
                fenced = None
        elif fenced is not None:
            fenced.append(line)
        elif of == "md" and line.startswith("    ") and (not found or found[-1] is None
                                                          or found[-1][0] == "code"):
            if found and found[-1] is not None:
                found[-1][1].append(line[4:])
            else:
                found.append(("code", [line[4:]]))
        elif not line.strip():
            found.append(None)
        elif line.startswith("- "):
            found.append(("item", line[2:]))
        elif found and found[-1] is not None and found[-1][0] in ("item", "paragraph"):
            found[-1] = (found[-1][0], found[-1][1] + " " + line.strip())
        else:
            found.append(("paragraph", line.strip()))
    return [b for b in found if b is not None]


def scd_words(text, to):
    """scdoc's inline marks as another format shows them."""
    bold, underline = {"md": (r"`\1`", r"*\1*"), "txt": (r"\1", r"\1")}[to]
    text = re.sub(r"\*([^*]+)\*", bold, text)
    text = re.sub(r"(?<!\w)_([^_]+)_(?!\w)", underline, text)
    return re.sub(r"\\(.)", r"\1", text)


def md_words(text):
    text = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", text)
    return text.replace("`", "").replace("**", "")


def layout(blocks, to, words):
    width = WIDTH[to]
    code_indent = {"md": "    ", "txt": "  ", "scd": ""}[to]
    out = []
    for number, (what, content) in enumerate(blocks):
        if what == "code":
            if to == "scd":
                out += ["```"] + [l.replace("\\", "\\\\") for l in content] + ["```"]
            else:
                out += [code_indent + l if l else "" for l in content]
        elif what == "item":
            out += textwrap.wrap(words(content), width, initial_indent="- ",
                                 subsequent_indent="  ", break_on_hyphens=False,
                                 break_long_words=False)
        else:
            out += textwrap.wrap(words(content), width, break_on_hyphens=False,
                                 break_long_words=False)
        # Items of one list follow each other; anything else stands apart.
        following = blocks[number + 1][0] if number + 1 < len(blocks) else None
        if following is not None and not (what == "item" and following == "item"):
            out.append("")
    return out


def part(name, part_name):
    text = read(name)
    opening = MARKS[kind(name)][2].format(part_name)
    start = text.find(opening + "\n")
    if start < 0:
        raise SystemExit(f"{name} has no part {part_name!r}")
    start += len(opening) + 1
    end = text.find("\n" + MARKS[kind(name)][3], start)
    return text[start:end]


class Facts:
    def __init__(self, build):
        rows = subprocess.run([os.path.join(build, "tests", "docs", "program_facts")],
                              capture_output=True, text=True, check=True).stdout
        rows = [row.split("\t") for row in rows.splitlines()]
        self.exit_statuses = [(int(s), m) for k, s, m in
                              (row for row in rows if row[0] == "exit-status")]
        self.full_width_digits = [row[1] for row in rows if row[0] == "full-width-digits"]
        self.forms = [row[1:] for row in rows if row[0] == "form"]
        self.program = os.path.join(build, "cli", "bytesettext")
        usage = subprocess.run([self.program, "--help"],
                               capture_output=True, text=True, check=True).stdout
        self.usage = []
        for line in usage.splitlines():
            if not line.startswith(("Usage: ", "       bytesettext")):
                break
            self.usage.append(line.split(":", 1)[1].strip() if line.startswith("Usage")
                              else line.strip())


def synopsis_scd(line):
    # *bytesettext encode* [_FILE_] [*-o* _OUT_] ...
    words = line.split(" ")
    marked = [f"*{words[0]} {words[1]}*"]
    for word in words[2:]:
        marked.append(re.sub(r"[A-Z]+", r"_\g<0>_", re.sub(r"-[-a-z]+", r"*\g<0>*", word)))
    return " ".join(marked)


def render(source, to, facts):
    if source == "the exit statuses":
        if to == "scd":
            lines = []
            for status, meaning in facts.exit_statuses:
                meaning = re.sub(r"(?<!\S)(--[a-z-]+)", r"*\1*", meaning)
                meaning = re.sub(r"\bN\b", "_N_", meaning)
                lines += [f"*{status}*"] + textwrap.wrap(
                    meaning[0].upper() + meaning[1:] + ".", WIDTH["scd"] - 8,
                    initial_indent="\t", subsequent_indent="\t", break_on_hyphens=False) + [""]
            return lines[:-1]
        sentence = "Exit status: " + "; ".join(f"{s} {m}" for s, m in facts.exit_statuses) + "."
        return textwrap.wrap(sentence, WIDTH[to], break_on_hyphens=False)
    if source == "the usage of bytesettext --help":
        if to == "scd":
            return [x for line in facts.usage for x in (synopsis_scd(line), "")][:-1]
        return layout([("code", facts.usage)], to, None)
    if source == "the code pages that read full-width digits":
        pages = facts.full_width_digits
        named = ", ".join(pages[:-1]) + " and " + pages[-1] if len(pages) > 1 else pages[0]
        sentence = ("Full-width digits and the ideographic space count in code pages "
                    f"{named} only.")
        return layout([("paragraph", sentence)], to, lambda w: w)
    if source == "the forms":
        # Name, example (the bytes D6 D0, 中 in code page 936), what it
        # writes and what it reads besides. A blank inside the example
        # breaks no line, so that its mark stays on one.
        def scd(text):
            return re.sub(r"([\\*_])", r"\\\1", text)
        items = [f"*{scd(name)}*{' (the default)' if number == 0 else ''}, "
                 f"*{scd(example).replace(' ', chr(0))}*: writes {scd(writes)}, and reads it "
                 f"and {scd(reads)}."
                 for number, (name, example, writes, reads) in enumerate(facts.forms)]
        if to == "scd":
            lines = [line for item in items
                     for line in textwrap.wrap(item, WIDTH["scd"], initial_indent="- ",
                                               subsequent_indent="  ", break_on_hyphens=False,
                                               break_long_words=False)]
        else:
            lines = layout([("item", item) for item in items], to, lambda w: scd_words(w, to))
        return [line.replace(chr(0), " ") for line in lines]
    command = re.fullmatch(r"the output of bytesettext (.+)", source)
    if command:
        # A list the program itself gives, line for line.
        shown = subprocess.run([facts.program] + command.group(1).split(), capture_output=True,
                               text=True, check=True).stdout.splitlines()
        if to == "scd":
            return ["- " + re.sub(r"([\\*_])", r"\\\1", line) for line in shown]
        return layout([("code", shown)], to, None)
    match = re.fullmatch(r"(\S+), part (.+)", source)
    if not match:
        raise SystemExit(f"no such source: {source}")
    name, part_name = match.groups()
    text = part(name, part_name)
    if kind(name) == "scd":
        return layout(passage(text, "scd"), to, lambda w: scd_words(w, to))
    return layout(passage(text, "md"), to, md_words)


def rewrite(name, text, facts):
    """The document with each drawn part as its source gives it, and the
    sources whose part differed."""
    opening, closing = MARKS[kind(name)][:2]
    lines = text.split("\n")
    out = []
    stale = []
    i = 0
    while i < len(lines):
        out.append(lines[i])
        match = re.fullmatch(opening, lines[i])
        i += 1
        if not match:
            continue
        end = i
        while end < len(lines) and lines[end] != closing:
            end += 1
        if end == len(lines):
            raise SystemExit(f"{name}: {lines[i - 1]} has no '{closing}'")
        wanted = render(match.group(1), kind(name), facts)
        if kind(name) == "txt":
            # README.txt is filled in with the version when it is packed.
            wanted = [line.replace("<version>", "@VERSION@") for line in wanted]
        if lines[i:end] != wanted:
            stale.append(match.group(1))
        out += wanted
        i = end
    return "\n".join(out), stale


def main():
    arguments = sys.argv[1:]
    check = "--check" in arguments
    arguments = [a for a in arguments if a != "--check"]
    if len(arguments) != 1:
        raise SystemExit(__doc__)
    facts = Facts(arguments[0])
    differing = 0
    for name in documents():
        text = read(name)
        new, stale = rewrite(name, text, facts)
        for source in stale:
            differing += 1
            print(f"{name}: the part drawn from {source} differs from it")
        if new != text and not check:
            with open(os.path.join(ROOT, name), "w", encoding="utf-8") as f:
                f.write(new)
    if check and differing:
        print("scripts/write-docs.py BUILD writes them again from their sources")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
