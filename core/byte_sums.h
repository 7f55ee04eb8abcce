// A sum over the bytes of a text of a small count that each byte adds, made
// sixteen bytes at a time: what the encoders' exact lengths are counted by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/byte_lanes.h"

namespace plimsett::detail {

// GCC vector extension: SSE2 where the target has it, plain code otherwise.
using ByteVector = std::uint8_t __attribute__((vector_size(16)));

// The sum over the `n` bytes at `p` of what `perByte` counts for each, where
// `perVector(x, lanes)` adds the same counts to the lanes of sixteen bytes
// x at once (a true comparison is all ones, -1, in its lane, so that it
// counts by subtracting it) and no byte counts more than kMostPerByte.
// Vectors go by reference: a build without vector registers passes them
// otherwise than one with them.
template <unsigned kMostPerByte, typename PerVector, typename PerByte>
std::size_t SumOverBytes(const std::uint8_t* p, std::size_t n, PerVector perVector,
                         PerByte perByte) {
  std::size_t total = 0;
  // Flushed before a lane can pass 255.
  constexpr std::size_t kVectorsPerFlush = 255 / kMostPerByte;
  while (n >= sizeof(ByteVector)) {
    ByteVector lanes{};
    for (std::size_t i = 0; i < kVectorsPerFlush && n >= sizeof(ByteVector);
         ++i, p += sizeof(ByteVector), n -= sizeof(ByteVector)) {
      ByteVector x;
      std::memcpy(&x, p, sizeof x);
      perVector(x, lanes);
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    total += SumLanes(halves[0]) + SumLanes(halves[1]);
  }
  for (; n != 0; ++p, --n) total += perByte(*p);
  return total;
}

}  // namespace plimsett::detail
