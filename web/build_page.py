#!/usr/bin/env python3
"""Makes plimsett.html: page.html with its style, script, worker and the
WebAssembly module put inside, and a Content-Security-Policy that allows
exactly that inline style and script, the module and the worker made from
the page's own text, and nothing else: no request of any kind.

Usage: build_page.py SOURCE_DIR MODULE VERSION OUT

The page's script is the files of PAGE_SCRIPTS in order, the worker's
those of WORKER_SCRIPTS, each one script in strict mode. The module's
layout as they read it (the kinds of its notes, a note's fields and size,
the modes and flags of a job) is taken from module.cpp and
core/piece_faults.h and put where each holds `{} /*@MODULE_LAYOUT@*/`, so
that it is written once.

The same inputs give the same bytes.
"""
import base64
import hashlib
import json
import os
import re
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def camel(name):
    """kNoForm -> noForm"""
    return name[1].lower() + name[2:]


def enum_values(text, head, where):
    """The names and values of the enum that starts with `head`; a name
    without a value is one more than the one before."""
    match = re.search(re.escape(head) + r"[^{]*\{(.*?)\};", text, re.S)
    if not match:
        sys.exit(f"build_page.py: no {head} in {where}")
    values = {}
    value = -1
    for name, given in re.findall(r"\b(k[A-Z]\w*)\s*(?:=\s*(\d+))?\s*,", re.sub(r"//[^\n]*", "", match.group(1))):
        value = int(given) if given else value + 1
        values[name] = value
    if not values:
        sys.exit(f"build_page.py: {head} in {where} is empty")
    return values


def module_layout(source):
    module = read(os.path.join(source, "module.cpp"))
    faults = read(os.path.join(source, "..", "core", "piece_faults.h"))
    kinds = {camel(k): v for k, v in enum_values(module, "enum Kind : std::uint32_t", "module.cpp").items()}
    pieces = re.search(r"static constexpr std::uint32_t kPieces = (\d+);", module)
    if not pieces:
        sys.exit("build_page.py: no Note::kPieces in module.cpp")
    for name, value in enum_values(faults, "enum class Kind", "piece_faults.h").items():
        kinds["piece" + name[1:]] = int(pieces.group(1)) + value
    if len(set(kinds.values())) != len(kinds):
        sys.exit(f"build_page.py: two kinds of note share a number: {kinds}")
    # A note's fields, in order, each at the next offset its size aligns.
    struct = re.search(r"struct Note \{(.*?)\n\};", module, re.S)
    sizes = {"std::uint32_t": (4, "Uint32"), "double": (8, "Float64")}
    fields = {}
    offset = 0
    for kind, name in re.findall(r"^  (std::uint32_t|double) (\w+)", struct.group(1), re.M):
        size, getter = sizes[kind]
        offset = (offset + size - 1) // size * size
        fields[name] = [offset, getter]
        offset += size
    asserted = re.search(r"static_assert\(sizeof\(Note\) == (\d+)\);", module)
    if not asserted or int(asserted.group(1)) != (offset + 7) // 8 * 8:
        sys.exit(f"build_page.py: Note's fields end at {offset}, which module.cpp's static_assert does not say")
    kept = re.search(r"static constexpr std::size_t kKept = (\d+);", module)
    if not kept:
        sys.exit("build_page.py: no Notes::kKept in module.cpp")
    start_kept = re.search(r"static constexpr std::size_t kStartKept = (\d+);", faults)
    if not start_kept:
        sys.exit("build_page.py: no PieceFaultFinder::kStartKept in piece_faults.h")
    return {
        "keptNotes": int(kept.group(1)),
        "pieceStartKept": int(start_kept.group(1)),
        "noteSize": int(asserted.group(1)),
        "noteFields": fields,
        "noteKinds": kinds,
        "modes": {camel(k): v for k, v in enum_values(module, "enum Mode : int", "module.cpp").items()},
        "flags": {camel(k): v for k, v in enum_values(module, "enum Flags : unsigned", "module.cpp").items()},
    }


PAGE_SCRIPTS = ["module_use.js", "page_table.js", "page_words.js", "page_state.js", "page_jobs.js",
                "page_selection.js", "page_draw.js", "page.js"]
WORKER_SCRIPTS = ["module_use.js", "worker.js"]


def joined(source, names):
    return "'use strict';\n" + "\n".join(read(os.path.join(source, name)) for name in names)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    source, module, version, out = sys.argv[1:]
    style = read(os.path.join(source, "page.css"))
    script = joined(source, PAGE_SCRIPTS)
    worker = joined(source, WORKER_SCRIPTS)
    layout = json.dumps(module_layout(source), sort_keys=True)
    if script.count("{} /*@MODULE_LAYOUT@*/") != 1 or worker.count("{} /*@MODULE_LAYOUT@*/") != 1:
        sys.exit("build_page.py: the page's and the worker's scripts must each hold {} /*@MODULE_LAYOUT@*/ once")
    script = script.replace("{} /*@MODULE_LAYOUT@*/", layout)
    worker = worker.replace("{} /*@MODULE_LAYOUT@*/", layout)
    for name, text in (("page.css", style), ("the page's script", script), ("the worker's script", worker)):
        if "</script" in text.lower() or "</style" in text.lower():
            sys.exit(f"build_page.py: {name} would end its element early")
    with open(module, "rb") as f:
        wasm = base64.b64encode(f.read()).decode("ascii")
    policy = "; ".join([
        "default-src 'none'",
        f"script-src {digest(script)} 'wasm-unsafe-eval'",
        "worker-src blob:",
        f"style-src {digest(style)}",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read(os.path.join(source, "page.html"))
    for key, value in (("@POLICY@", policy), ("@STYLE@", style), ("@SCRIPT@", script),
                       ("@WORKER@", worker), ("@MODULE@", wasm), ("@VERSION@", version)):
        if page.count(key) != 1:
            sys.exit(f"build_page.py: page.html must hold {key} once")
        page = page.replace(key, value)
    partial = out + ".part"
    with open(partial, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    os.replace(partial, out)


if __name__ == "__main__":
    main()
