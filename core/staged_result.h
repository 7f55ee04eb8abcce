// A whole result of a known length written in one pass, for the one-shot
// conversions: into the output's own room where it has enough, else staged
// slice by slice through a buffer that stays in the first-level cache and
// appended from there, so that new memory is written once and never
// cleared first.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/types.h"

namespace plimsett::detail {

// `write(slice, room)` writes the result of a slice of `input` of up to
// kSlice bytes into `room` (kRoom bytes, or all the result's room) and
// returns its length; the results of the slices in order make the whole
// result, of exactly `length` bytes.
template <std::size_t kSlice, std::size_t kRoom, typename Write>
void WriteStaged(std::string_view input, std::size_t length, Text& out, Write write) {
  if (out.capacity() >= length) {
    // A buffer with room already: written in place, with no allocation.
    out.resize(length);
    write(input, out.data());
    return;
  }
  out.clear();
  out.reserve(length);
  char staging[kRoom];
  for (std::size_t at = 0; at < input.size(); at += kSlice) {
    out.append(staging, write(input.substr(at, kSlice), staging));
  }
}

}  // namespace plimsett::detail
