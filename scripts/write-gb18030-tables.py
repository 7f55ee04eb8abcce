#!/usr/bin/env python3
"""write-gb18030-tables.py DUMP OUT.cpp

Writes encodings/gb18030_tables.cpp, the two tables code page 54936
(GB18030-2022) is computed from, out of a mapping dump in the form
tests/encodings/gb18030/Gb18030Dump.java writes:

    java -Djdk.charset.GB18030=2022 tests/encodings/gb18030/Gb18030Dump.java DUMP

The tables were written once this way and are kept as source; the
gb18030 tests compare the whole mapping they give with Java's and with
glibc 2.41's, so that neither outside implementation is the only word.
"""
import sys

TRAILS = [t for t in range(0x40, 0xFF) if t != 0x7F]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    decoded = {}
    with open(sys.argv[1]) as dump:
        for line in dump:
            if line.startswith("encode"):
                break
            parts = line.split()
            if len(parts) == 2 and parts[1] != "-":
                decoded[parts[0]] = int(parts[1], 16)
    pairs = []
    for lead in range(0x81, 0xFF):
        for trail in TRAILS:
            character = decoded[f"{lead:02X}{trail:02X}"]
            assert character < 0x10000, (lead, trail)
            pairs.append(character)
    # The four-byte codes of the Basic Multilingual Plane, by their number
    # from 81 30 81 30 on, as runs whose characters go up by one with them.
    ranges = []
    pointer = 0
    for b1 in range(0x81, 0x85):
        for b2 in range(0x30, 0x3A):
            for b3 in range(0x81, 0xFF):
                for b4 in range(0x30, 0x3A):
                    character = decoded.get(f"{b1:02X}{b2:02X}{b3:02X}{b4:02X}")
                    if character is None:
                        continue
                    assert character < 0x10000
                    if not ranges or character - pointer != ranges[-1][1] - ranges[-1][0] \
                            or pointer != ranges[-1][2]:
                        ranges.append([pointer, character, pointer])
                    pointer += 1
                    ranges[-1][2] = pointer
    assert pointer == 39420, pointer
    with open(sys.argv[2], "w") as out:
        out.write("// Written by scripts/write-gb18030-tables.py from Java 17's GB18030 charset\n"
                  "// (jdk.charset.GB18030=2022); kept as source. The gb18030 tests check\n"
                  "// the whole mapping against Java's and glibc 2.41's.\n"
                  '#include "encodings/gb18030_tables.h"\n\n'
                  "#include <iterator>\n\n"
                  "namespace plimsett::encodings::gb18030 {\n\n"
                  "const std::uint16_t kTwoByteCodes[kTwoByteCount] = {")
        for i, character in enumerate(pairs):
            out.write(("\n    " if i % 12 == 0 else " ") + f"0x{character:04X},")
        out.write("\n};\n\n"
                  "const FourByteRange kFourByteRanges[] = {")
        for i, (first, character, _) in enumerate(ranges):
            out.write(("\n    " if i % 4 == 0 else " ") + f"{{{first}, 0x{character:04X}}},")
        out.write("\n};\n"
                  "const std::size_t kFourByteRangeCount = std::size(kFourByteRanges);\n\n"
                  "}  // namespace plimsett::encodings::gb18030\n")
    print(f"{len(pairs)} two-byte codes, {len(ranges)} ranges of four-byte codes")


if __name__ == "__main__":
    main()
