// The three 16-entry tables of the lookup method (utf8_vectors.h), shared
// by every vector width. Each bit stands for one kind of mistake; a pair of
// bytes is malformed where a bit is set in all three entries it selects:
// by the high and the low nibble of the first byte, and by the high nibble
// of the second. The one exception, bit 7, marks two continuation bytes in
// a row, which is right exactly where a lead byte two or three places back
// asks for them.
#pragma once

#include <array>
#include <cstdint>

namespace plimsett::encodings::detail::utf8_lookup {

inline constexpr std::uint8_t kTooShort = 1 << 0;          // 11______ then 0_______ or 11______
inline constexpr std::uint8_t kTooLong = 1 << 1;           // 0_______ then 10______
inline constexpr std::uint8_t kOverlong3 = 1 << 2;         // 11100000 100_____
inline constexpr std::uint8_t kTooLarge = 1 << 3;          // 11110100 1001____, 11110100 101_____,
                                                           // 11110101 and up then 10______
inline constexpr std::uint8_t kSurrogate = 1 << 4;         // 11101101 101_____
inline constexpr std::uint8_t kOverlong2 = 1 << 5;         // 1100000_ 10______
inline constexpr std::uint8_t kTooLarge1000 = 1 << 6;      // 11110101 and up then 1000____
inline constexpr std::uint8_t kOverlong4 = 1 << 6;         // 11110000 1000____
inline constexpr std::uint8_t kTwoContinuations = 1 << 7;  // 10______ 10______
inline constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

using Table = std::array<std::uint8_t, 16>;

// By the high nibble of the first byte.
inline constexpr Table kFirstHigh = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,  // ASCII
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,                                   // 10__
    kTooShort | kOverlong2,                              // 1100
    kTooShort,                                           // 1101
    kTooShort | kOverlong3 | kSurrogate,                 // 1110
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,  // 1111
};

// By the low nibble of the first byte.
inline constexpr Table kFirstLow = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // ____0000
    kCarry | kOverlong2,                            // ____0001
    kCarry,
    kCarry,
    kCarry | kTooLarge,  // ____0100
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,  // ____1101
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};

// By the high nibble of the second byte.
inline constexpr Table kSecondHigh = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,  // 1000
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,                   // 1001
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,                   // 1010
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,                   // 1011
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};

// A lead byte of three or four bytes sits two or three places back where
// the byte minus these (saturating) has its top bit set.
inline constexpr std::uint8_t kThirdByteAfter = 0xE0 - 0x80;
inline constexpr std::uint8_t kFourthByteAfter = 0xF0 - 0x80;

}  // namespace plimsett::encodings::detail::utf8_lookup
