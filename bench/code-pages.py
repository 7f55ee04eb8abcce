#!/usr/bin/env python3
"""bench/code-pages.py PATH-OF-bytesettext [PATH-OF-AN-OLDER-bytesettext]

Times --code-page against the plain conversions, and the plain decode
against cat, as whole processes writing to a pipe, and prints each as a
ratio of times measured in the same run: each repetition runs the two
commands of a row one after the other (in turns first), and the median of
the repetitions' ratios counts. On a shared machine the absolute times
wander with the load; ratios of neighbouring runs wander much less.

The text: BENCH_MIB MiB (default 64) of UTF-8, 60% of its characters ASCII
(words, blanks, punctuation, line ends) and 40% CJK ideographs from U+4E00
to U+9FA5, in runs; the same text in code page 936 for the plain rows; as
much pure ASCII text; and as much text of characters past U+FFFF (emoji
and CJK Extension B, a line end every 40 or so), for GB18030 (54936),
whose rows there compare the time for each byte of output with 936's on
the mixed text. BENCH_PAIRS (default 25) repetitions per row: on a
shared host one pair can take half as long again as the next, and the
median of 15 still moved by a tenth from run to run.
Checks first that every pair of commands that must agree gives the same
bytes. Builds nothing.

With a second program (a build of an older commit, made elsewhere), each
row's command A of --code-page is timed against itself run by that
program instead, in the same pairs, and the ratio new / old printed: a
change that should not move the speed is checked so, in one run. Those
times are the processor's (user and system, of both threads): on a shared
machine the clock's moved by a tenth from run to run.
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

# Row: name, command A, command B, goal for time(A) / time(B), and what B is.
# Commands are argument lists; "{p}" is bytesettext and "{w}/" the folder of
# the inputs. A row whose name begins "per byte" divides each time by the
# bytes its command writes.
ROWS = [
    ("encode --code-page 936", ["{p}", "encode", "--code-page", "936", "{w}/mixed.utf8"],
     ["{p}", "encode", "{w}/mixed.936"], 1.3, "plain encode of the text in 936"),
    ("decode --code-page 936", ["{p}", "decode", "--code-page", "936", "{w}/mixed.encoded"],
     ["{p}", "decode", "{w}/mixed.encoded"], 1.3, "plain decode"),
    ("encode --code-page 65001", ["{p}", "encode", "--code-page", "65001", "{w}/mixed.utf8"],
     ["{p}", "encode", "{w}/mixed.utf8"], 1.3, "plain encode"),
    ("decode", ["{p}", "decode", "{w}/mixed.encoded"],
     ["cat", "{w}/mixed.encoded"], 1.5, "cat of its input"),
    ("encode --code-page 54936", ["{p}", "encode", "--code-page", "54936", "{w}/mixed.utf8"],
     ["{p}", "encode", "--code-page", "936", "{w}/mixed.utf8"], 1.3, "encode --code-page 936"),
    ("decode --code-page 54936", ["{p}", "decode", "--code-page", "54936", "{w}/mixed.encoded"],
     ["{p}", "decode", "--code-page", "936", "{w}/mixed.encoded"], 1.3, "decode --code-page 936"),
    ("per byte encode 54936 past FFFF",
     ["{p}", "encode", "--code-page", "54936", "{w}/supplementary.utf8"],
     ["{p}", "encode", "--code-page", "936", "{w}/mixed.utf8"], 1.5, "encode 936, mixed text"),
    ("per byte decode 54936 past FFFF",
     ["{p}", "decode", "--code-page", "54936", "{w}/supplementary.encoded"],
     ["{p}", "decode", "--code-page", "936", "{w}/mixed.encoded"], 1.5, "decode 936, mixed text"),
    ("ASCII encode --code-page 936", ["{p}", "encode", "--code-page", "936", "{w}/ascii"],
     ["{p}", "encode", "{w}/ascii"], 1.1, "plain encode"),
    ("ASCII encode --code-page 1252", ["{p}", "encode", "--code-page", "1252", "{w}/ascii"],
     ["{p}", "encode", "{w}/ascii"], 1.1, "plain encode"),
    ("ASCII decode --code-page 936", ["{p}", "decode", "--code-page", "936", "{w}/ascii.encoded"],
     ["{p}", "decode", "{w}/ascii.encoded"], 1.1, "plain decode"),
    ("ASCII decode --code-page 1252", ["{p}", "decode", "--code-page", "1252", "{w}/ascii.encoded"],
     ["{p}", "decode", "{w}/ascii.encoded"], 1.1, "plain decode"),
]

# Pairs of commands whose outputs must be the same bytes.
SAME = [
    (["{p}", "encode", "--code-page", "936", "{w}/mixed.utf8"], ["{p}", "encode", "{w}/mixed.936"]),
    (["{p}", "decode", "--code-page", "936", "{w}/mixed.encoded"], ["cat", "{w}/mixed.utf8"]),
    (["{p}", "encode", "--code-page", "65001", "{w}/mixed.utf8"], ["{p}", "encode", "{w}/mixed.utf8"]),
    (["{p}", "decode", "{w}/mixed.encoded"], ["cat", "{w}/mixed.936"]),
    (["{p}", "encode", "--code-page", "1252", "{w}/ascii"], ["{p}", "encode", "{w}/ascii"]),
    (["{p}", "decode", "--code-page", "1252", "{w}/ascii.encoded"], ["cat", "{w}/ascii"]),
    # Python's gb18030 is the 2000 mapping, the same as 2022's for these
    # characters.
    (["{p}", "encode", "--code-page", "54936", "{w}/mixed.utf8"], ["{p}", "encode", "{w}/mixed.gb18030"]),
    (["{p}", "decode", "--code-page", "54936", "{w}/mixed.encoded"], ["cat", "{w}/mixed.utf8"]),
    (["{p}", "encode", "--code-page", "54936", "{w}/supplementary.utf8"],
     ["{p}", "encode", "{w}/supplementary.gb18030"]),
    (["{p}", "decode", "--code-page", "54936", "{w}/supplementary.encoded"],
     ["cat", "{w}/supplementary.utf8"]),
]


def make_inputs(work, mib, program):
    rng = random.Random(936)
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    gaps = [" ", " ", " ", ", ", ". ", "\r\n", "\n"]
    # A block of 4 MiB or so, repeated. ASCII and CJK runs take turns; the
    # ASCII ones are 6 characters long on average, the CJK ones 4.
    parts = []
    size = 0
    while size < 4 << 20:
        ascii_run = "".join(rng.choice(letters) for _ in range(rng.randint(1, 9)))
        ascii_run = (ascii_run + rng.choice(gaps))[:11]
        cjk_run = "".join(chr(rng.randint(0x4E00, 0x9FA5)) for _ in range(rng.randint(1, 7)))
        parts.append(ascii_run + cjk_run)
        size += len(ascii_run) + 3 * len(cjk_run)
    block = "".join(parts)
    text = block * -(-(mib << 20) // len(block.encode()))
    with open(f"{work}/mixed.utf8", "wb") as out:
        out.write(text.encode())
    with open(f"{work}/mixed.936", "wb") as out:
        out.write(text.encode("gbk"))
    with open(f"{work}/mixed.gb18030", "wb") as out:
        out.write(text.encode("gb18030"))
    line = []
    while sum(len(c.encode()) for c in line) < 1 << 20:
        line += [chr(rng.randint(0x1F300, 0x1F64F)) if rng.random() < 0.5
                 else chr(rng.randint(0x20000, 0x2A6DF)) for _ in range(rng.randint(30, 50))]
        line.append("\n")
    supplementary = "".join(line)
    supplementary *= -(-(mib << 20) // len(supplementary.encode()))
    with open(f"{work}/supplementary.utf8", "wb") as out:
        out.write(supplementary.encode())
    with open(f"{work}/supplementary.gb18030", "wb") as out:
        out.write(supplementary.encode("gb18030"))
    ascii_block = "".join(
        "".join(rng.choice(letters) for _ in range(rng.randint(1, 9))) + rng.choice(gaps)
        for _ in range(100000))
    with open(f"{work}/ascii", "wb") as out:
        out.write((ascii_block * -(-(mib << 20) // len(ascii_block))).encode())
    for name, source in (("mixed.encoded", "mixed.936"), ("ascii.encoded", "ascii"),
                         ("supplementary.encoded", "supplementary.gb18030")):
        subprocess.run([program, "encode", f"{work}/{source}", "-o", f"{work}/{name}"], check=True)
    ascii_chars = sum(1 for c in block if c < "\x80")
    return ascii_chars / len(block)


def expand(command, program, work):
    return [a.replace("{p}", program).replace("{w}", work) for a in command]


# Where the output read from the pipe goes. Reading into one buffer keeps
# the reader cheap: read1 made a new bytes object for every read, and at
# these speeds that made the reader a large part of what was timed.
SINK = memoryview(bytearray(1 << 20))


def timed(command, cpu=False):
    """Seconds of one run of `command`, its output read from a pipe: as the
    clock goes, or with `cpu` those its threads spent on a processor, which
    a busy machine moves much less."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, bufsize=0)
    pipe = process.stdout.fileno()
    while os.readv(pipe, [SINK]):
        pass
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{command[0]} failed: {' '.join(command)}")
    return usage.ru_utime + usage.ru_stime if cpu else time.perf_counter() - start


def output_of(command):
    return subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout


def paired_ratio(a, b, pairs, scale=1, cpu=False):
    """The median of time(a) / time(b) over `pairs` runs of each, in turns
    first; and the median times."""
    ratios, times_a, times_b = [], [], []
    for i in range(pairs):
        if i % 2 == 0:
            ta, tb = timed(a, cpu), timed(b, cpu)
        else:
            tb, ta = timed(b, cpu), timed(a, cpu)
        times_a.append(ta)
        times_b.append(tb)
        ratios.append(ta / tb * scale)
    return statistics.median(ratios), statistics.median(times_a), statistics.median(times_b)


def against_older(program, older, work, pairs):
    print("processor seconds (user and system, both threads), median of paired runs")
    print(f"{'row':31} {'new s':>7} {'old s':>7} {'new/old':>8}")
    for name, a, _, _, _ in ROWS:
        if "--code-page" not in a:
            continue
        new, old = expand(a, program, work), expand(a, older, work)
        if output_of(new) != output_of(old):
            sys.exit(f"code-pages.py: {name}: the older program gives other bytes")
        ratio, time_new, time_old = paired_ratio(new, old, pairs, cpu=True)
        print(f"{name:31} {time_new:7.3f} {time_old:7.3f} {ratio:7.3f}x")


def main():
    if len(sys.argv) not in (2, 3) or not all(os.access(p, os.X_OK) for p in sys.argv[1:]):
        sys.exit("usage: code-pages.py PATH-OF-bytesettext [PATH-OF-AN-OLDER-bytesettext]")
    program = os.path.abspath(sys.argv[1])
    mib = int(os.environ.get("BENCH_MIB", "64"))
    pairs = int(os.environ.get("BENCH_PAIRS", "25"))
    with tempfile.TemporaryDirectory(prefix="bytesettext-code-pages.") as work:
        ascii_share = make_inputs(work, mib, program)
        for a, b in SAME:
            if output_of(expand(a, program, work)) != output_of(expand(b, program, work)):
                sys.exit(f"code-pages.py: {' '.join(a)} and {' '.join(b)} disagree")
        size = os.path.getsize(f"{work}/mixed.utf8")
        print(f"--code-page and decode as whole processes, output to a pipe: {size / 2**20:.0f} MiB "
              f"of UTF-8, {100 * ascii_share:.0f}% of its characters ASCII, the rest CJK; "
              f"median of {pairs} paired runs")
        if len(sys.argv) == 3:
            return against_older(program, os.path.abspath(sys.argv[2]), work, pairs)
        print(f"{'row':31} {'vs':33} {'A s':>7} {'B s':>7} {'ratio':>6} {'goal':>6}")
        missed = 0
        for name, a, b, goal, versus in ROWS:
            a, b = expand(a, program, work), expand(b, program, work)
            # Per byte: the times over the bytes each writes.
            scale = (len(output_of(b)) / len(output_of(a))) if name.startswith("per byte") else 1
            ratio, time_a, time_b = paired_ratio(a, b, pairs, scale)
            verdict = "met" if ratio <= goal else "MISSED"
            missed += ratio > goal
            print(f"{name:31} {versus:33} {time_a:7.3f} {time_b:7.3f} {ratio:5.2f}x {goal:5.1f}x "
                  f"{verdict}")
        print(f"{len(ROWS) - missed} of {len(ROWS)} goals met")


if __name__ == "__main__":
    main()
