// Whole pieces of the form the encoder writes, found a window at a time:
// the quick way through a byte-set text for a reading that must look at
// every piece (PieceFaultFinder), which then looks closely only at the
// pieces of any other form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plimsett::detail {

// The bytes read at a time.
inline constexpr std::size_t kPlainPiecesWindow = 64;

// The length of the run of whole pieces at `p`, each one to three ASCII
// digits worth 1 to 255 with no leading zero, and the comma that ends it,
// within the kPlainPiecesWindow bytes readable at `p`; 0 where the first
// piece is of any other form or does not end there. `p` must be where a
// piece begins.
std::size_t PlainPiecesAt(const std::uint8_t* p);

// The same, eight bytes at a time in a 64-bit word, as builds without
// vector lanes do; for the tests.
std::size_t PlainPiecesAtWords(const std::uint8_t* p);

}  // namespace plimsett::detail
