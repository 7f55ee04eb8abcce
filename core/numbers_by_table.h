// Writing numbers of different lengths from a table of their padded texts,
// as the portable writers of the byte-set text and of signed bytes do: one
// table load and one store of the whole entry per byte, the padding past a
// text overwritten by the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plimsett::detail {

// Writes the entries of the bytes from `in` on, four a round, while at
// least four come before `stop`; returns where it stopped. Each is placed
// by the lengths before it in the round: only the round's start waits for
// the round before, not every store for the one before it. `put(out,
// entry)` stores an entry, `length(entry)` is its text's length.
template <typename Entry, typename Put, typename Length>
const std::uint8_t* PutFourARound(const std::array<Entry, 256>& table, const std::uint8_t* in,
                                  const std::uint8_t* stop, char*& out, Put put, Length length) {
  char* o = out;
  for (; stop - in >= 4; in += 4) {
    const Entry n0 = table[in[0]];
    const Entry n1 = table[in[1]];
    const Entry n2 = table[in[2]];
    const Entry n3 = table[in[3]];
    const std::size_t at1 = length(n0);
    const std::size_t at2 = at1 + length(n1);
    const std::size_t at3 = at2 + length(n2);
    put(o, n0);
    put(o + at1, n1);
    put(o + at2, n2);
    put(o + at3, n3);
    o += at3 + length(n3);
  }
  out = o;
  return in;
}

}  // namespace plimsett::detail
