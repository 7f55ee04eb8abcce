// The data code page 54936 (GB18030-2022) is computed from: the characters
// of the two-byte codes, and the runs of four-byte codes of the Basic
// Multilingual Plane. Everything else is arithmetic (gb18030.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plimsett::encodings::gb18030 {

// Lead bytes 81-FE, each with the second bytes 40-7E and 80-FE: every one
// of these codes is a character of the Basic Multilingual Plane.
inline constexpr std::size_t kTrailsPerLead = 190;
inline constexpr std::size_t kTwoByteCount = 126 * kTrailsPerLead;
extern const std::uint16_t kTwoByteCodes[kTwoByteCount];

// A four-byte code b1 b2 b3 b4 (b1 81-FE, b2 30-39, b3 81-FE, b4 30-39) is
// numbered ((b1 - 0x81) * 10 + b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + b4 -
// 0x30. Numbers 0 to 39419 are the characters of the Basic Multilingual
// Plane that have no shorter code, in runs: from `first` on, number
// first + k is `character` + k, up to the next run's first.
struct FourByteRange {
  std::uint32_t first;
  std::uint16_t character;
};
inline constexpr std::uint32_t kBmpFourByteCount = 39420;
// Both written with the tables, so that the count is that of the runs there.
extern const FourByteRange kFourByteRanges[];
extern const std::size_t kFourByteRangeCount;

// Numbers from 90 30 81 30 on are U+10000 to U+10FFFF, in order.
inline constexpr std::uint32_t kSupplementaryFirst = 15 * 12600;

}  // namespace plimsett::encodings::gb18030
