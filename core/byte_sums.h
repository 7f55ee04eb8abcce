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
// `perVector` counts the same in each lane of sixteen bytes at once (a true
// comparison is all ones, -1, in its lane) and no byte counts more than
// kMostPerByte.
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
      lanes += perVector(x);
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    total += SumLanes(halves[0]) + SumLanes(halves[1]);
  }
  for (; n != 0; ++p, --n) total += perByte(*p);
  return total;
}

// A comparison's lanes (all ones where true) as counts of 1.
inline ByteVector Counted(ByteVector mask) { return ByteVector{} - mask; }

}  // namespace plimsett::detail
