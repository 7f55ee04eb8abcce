#!/usr/bin/env python3
"""bench/forms.py PATH-OF-bytesettext

Times bytesettext encode and decode --form X against --form decimal on the
same bytes, as whole processes writing to a pipe (code-pages.py's timing:
the median of paired runs' ratios, each pair in turns first), and then
measures the peak memory of each form both ways on a gibibyte streamed
through a pipe.

The bytes: BENCH_MIB MiB (default 64) of the mixed text of code-pages.py
in code page 936 (60% of its characters ASCII, the rest CJK). Encode reads
them; decode reads each form's text of them, and decimal's. Goals: hex and
0x at least as fast as decimal (ratio at most 1.0), signed and escape
within 1.2x. The gibibyte (BENCH_STREAM_MIB, default 1024) is those bytes
again and again, written by this script into bytesettext's standard input;
decode reads encode's output of them as it comes. The goal there is the
memory bound of tests/cli/large_input_test.cpp, 16 MiB, whatever the size. Checks first that each form's text decodes back to
the bytes. Builds nothing.
"""
import os
import runpy
import subprocess
import sys
import tempfile
import threading
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# code-pages.py's timing and inputs, shared (its name is no module name).
code_pages = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "code-pages.py")))

# Form, goal for time(form) / time(decimal), both ways.
FORMS = [("signed", 1.2), ("hex", 1.0), ("0x", 1.0), ("escape", 1.2)]
MEMORY_BOUND_KIB = 16 * 1024


def peak_kib(probe, command, source_path, mib, through=None):
    """Peak memory (ru_maxrss) of `command`, run by the build's
    peak_memory_probe (a process spawned from this one would count this
    one's memory too), fed `mib` MiB of the file at `source_path` over and
    over through a pipe, or first through the command `through`; its
    output is read and dropped."""
    with open(source_path, "rb") as source:
        block = source.read(16 << 20)
    report = os.path.join(os.path.dirname(source_path), "peak")
    first = subprocess.Popen(through, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             bufsize=0) if through else None
    process = subprocess.Popen([probe, report] + command, stdout=subprocess.PIPE, bufsize=0,
                               stdin=first.stdout if first else subprocess.PIPE)
    fed = first.stdin if first else process.stdin

    def feed():
        left = mib << 20
        try:
            while left > 0:
                piece = block[:min(left, len(block))]
                fed.write(piece)
                left -= len(piece)
        finally:
            fed.close()

    feeder = threading.Thread(target=feed)
    feeder.start()
    if first:
        first.stdout.close()  # the measured command's now
    while os.readv(process.stdout.fileno(), [code_pages.SINK]):
        pass
    feeder.join()
    process.stdout.close()
    if process.wait() != 0 or (first and first.wait() != 0):
        sys.exit(f"forms.py: {' '.join(command)} failed")
    with open(report) as peak:
        return int(peak.read())


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit("usage: forms.py PATH-OF-bytesettext")
    program = os.path.abspath(sys.argv[1])
    probe = os.path.join(os.path.dirname(program), "..", "tests", "cli", "peak_memory_probe")
    if not os.access(probe, os.X_OK):
        sys.exit(f"forms.py: no {probe}: build the native preset's tests first")
    mib = int(os.environ.get("BENCH_MIB", "64"))
    stream_mib = int(os.environ.get("BENCH_STREAM_MIB", "1024"))
    pairs = int(os.environ.get("BENCH_PAIRS", "25"))
    with tempfile.TemporaryDirectory(prefix="bytesettext-forms.") as work:
        code_pages.make_inputs(work, mib, program)
        bytes_path = f"{work}/mixed.936"
        text_of = {"decimal": f"{work}/mixed.encoded"}
        for form, _ in FORMS:
            text_of[form] = f"{work}/mixed.{form}"
            subprocess.run([program, "encode", "--form", form, bytes_path, "-o", text_of[form]],
                           check=True)
            back = code_pages.output_of([program, "decode", "--strict", "--form", form,
                                         text_of[form]])
            with open(bytes_path, "rb") as original:
                if back != original.read():
                    sys.exit(f"forms.py: --form {form} does not read back what it wrote")
        size = os.path.getsize(bytes_path)
        print(f"--form X against --form decimal, whole processes, output to a pipe: "
              f"{size / 2**20:.0f} MiB of bytes (mixed text in code page 936); median of {pairs} "
              "paired runs")
        # The forms write more or fewer bytes than decimal for the same
        # bytes, and a pipe's cost goes with them: each row also shows its
        # ratio for each byte of the form's text (written or read).
        print(f"{'row':24} {'X s':>7} {'decimal s':>9} {'ratio':>6} {'goal':>6} {'':6} "
              f"{'per byte of text':>16}")
        missed = 0
        rows = 0
        for form, goal in FORMS:
            for command, a, b in (
                    ("encode", [program, "encode", "--form", form, bytes_path],
                     [program, "encode", bytes_path]),
                    ("decode", [program, "decode", "--form", form, text_of[form]],
                     [program, "decode", text_of["decimal"]])):
                ratio, time_a, time_b = code_pages.paired_ratio(a, b, pairs)
                verdict = "met" if ratio <= goal else "MISSED"
                missed += ratio > goal
                rows += 1
                per_byte = ratio * os.path.getsize(text_of["decimal"]) / os.path.getsize(
                    text_of[form])
                print(f"{command + ' --form ' + form:24} {time_a:7.3f} {time_b:9.3f} "
                      f"{ratio:5.2f}x {goal:5.1f}x {verdict:6} {per_byte:15.2f}x")
        print(f"peak memory on {stream_mib} MiB through a pipe (ru_maxrss), bound "
              f"{MEMORY_BOUND_KIB} KiB")
        for form in ["decimal"] + [form for form, _ in FORMS]:
            for command in ("encode", "decode"):
                # Decode reads what encode writes of the same bytes, as it
                # comes.
                through = [program, "encode", "--form", form] if command == "decode" else None
                kib = peak_kib(probe, [program, command, "--form", form], bytes_path, stream_mib,
                               through)
                verdict = "met" if kib <= MEMORY_BOUND_KIB else "MISSED"
                missed += kib > MEMORY_BOUND_KIB
                rows += 1
                print(f"{command + ' --form ' + form:24} {kib:7d} KiB {verdict}")
        print(f"{rows - missed} of {rows} goals met")


if __name__ == "__main__":
    main()
