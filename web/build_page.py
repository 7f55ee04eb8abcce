#!/usr/bin/env python3
"""Makes plimsett.html: page.html with its style, script, worker and the
WebAssembly module put inside, and a Content-Security-Policy that allows
exactly that inline style and script, the module and the worker made from
the page's own text, and nothing else: no request of any kind.

Usage: build_page.py SOURCE_DIR MODULE VERSION OUT

The same inputs give the same bytes.
"""
import base64
import hashlib
import os
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    source, module, version, out = sys.argv[1:]
    style = read(os.path.join(source, "page.css"))
    script = read(os.path.join(source, "page.js"))
    worker = read(os.path.join(source, "worker.js"))
    for name, text in (("page.css", style), ("page.js", script), ("worker.js", worker)):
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
