// The sizes of results, worked out from the length of an input. In a 32-bit
// build about 4n wraps around for an input of a gibibyte, and a wrapped size
// would make a buffer too small for what is written into it; so every such
// size is checked once, on the length, and one that cannot be had ends in
// ResultTooLarge instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace plimsett {

// The memory for a result cannot be had: its size cannot be represented in
// this build's size_t, or is more than a Text can hold. It is a failed
// allocation, so it derives from std::bad_alloc.
class ResultTooLarge : public std::bad_alloc {
 public:
  explicit ResultTooLarge(std::uint64_t bytes) noexcept : bytes_(bytes) {}
  const char* what() const noexcept override { return "result too large for memory"; }
  // The size the result needs, in bytes: the true one, never wrapped, and
  // UINT64_MAX when even 64 bits cannot hold it.
  std::uint64_t bytes() const noexcept { return bytes_; }

 private:
  std::uint64_t bytes_;
};

namespace detail {

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// factor * n + add (+ more) in 64 bits, or UINT64_MAX past that: for
// messages only.
constexpr std::uint64_t WideSize(std::uint64_t n, std::uint64_t factor, std::uint64_t add,
                                 std::uint64_t more = 0) {
  std::uint64_t size = 0;
  if (__builtin_mul_overflow(n, factor, &size) || __builtin_add_overflow(size, add, &size) ||
      __builtin_add_overflow(size, more, &size)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return size;
}

// factor * n + add (+ more), or ResultTooLarge when that is more than
// `limit` or does not fit in size_t at all.
constexpr std::size_t ResultSize(std::size_t n, std::size_t factor, std::size_t add,
                                 std::size_t more = 0, std::size_t limit = kNoLimit) {
  std::size_t size = 0;
  if (__builtin_mul_overflow(n, factor, &size) || __builtin_add_overflow(size, add, &size) ||
      __builtin_add_overflow(size, more, &size) || size > limit) {
    throw ResultTooLarge(WideSize(n, factor, add, more));
  }
  return size;
}

// The length of the byte-set text of `n` bytes that need `extraDigits`
// digits beyond one each: a digit per byte, the extra digits and a comma
// between neighbours, 2n - 1 + extraDigits. Counted as 2(n - 1) + 1 so that
// no step on the way overflows where the length itself does not.
constexpr std::size_t EncodedSize(std::size_t n, std::size_t extraDigits,
                                  std::size_t limit = kNoLimit) {
  return n == 0 ? 0 : ResultSize(n - 1, 2, 1, extraDigits, limit);
}

// Room enough for the bytes a byte-set text of `n` bytes stands for: at most
// 4 for every 3 bytes of text and its missing final comma, (4n + 6) / 3,
// which is n + n / 3 + 2 without the overflow of 4n.
constexpr std::size_t DecodedBound(std::size_t n, std::size_t limit = kNoLimit) {
  return ResultSize(n, 1, n / 3, 2, limit);
}

}  // namespace detail
}  // namespace plimsett
