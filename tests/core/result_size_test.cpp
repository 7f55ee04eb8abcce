// Result sizes worked out from input lengths near SIZE_MAX: either the exact
// size or ResultTooLarge naming the true size, never a size that wrapped
// around. The lengths are only numbers, so a 32-bit build is checked at its
// own limits without a gibibyte of memory; a 64-bit build runs the same
// arithmetic at 64 bits. Expectations come from arithmetic wider than
// size_t.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "core/byte_set_text.h"
#include "core/result_size.h"

namespace plimsett {
namespace {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;
#else
typedef std::uint64_t Wide;  // size_t has 32 bits here
#endif
static_assert(sizeof(Wide) > sizeof(std::size_t));

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

struct SizeCase {
  const char* name;
  std::function<std::size_t(std::size_t n, std::size_t limit)> size;
  std::function<Wide(Wide n)> model;  // the true size, in wide arithmetic
  std::size_t edge;                   // about where the size stops fitting
};

const std::vector<SizeCase> kCases = {
    {"encoder MaxOutput",
     [](std::size_t n, std::size_t) { return ByteSetTextEncoder::MaxOutput(n); },
     [](Wide n) { return 4 * n; }, kMax / 4},
    {"decoder MaxOutput",
     [](std::size_t n, std::size_t) { return ByteSetTextDecoder::MaxOutput(n); },
     [](Wide n) { return 2 * n + 4; }, kMax / 2},
    {"encoded length, all one-digit bytes",
     [](std::size_t n, std::size_t limit) { return detail::EncodedSize(n, 0, limit); },
     [](Wide n) { return n == 0 ? 0 : 2 * n - 1; }, kMax / 2},
    {"encoded length, all two-digit bytes",
     [](std::size_t n, std::size_t limit) { return detail::EncodedSize(n, n, limit); },
     [](Wide n) { return n == 0 ? 0 : 3 * n - 1; }, kMax / 3},
    {"encoded length, half three-digit bytes",
     [](std::size_t n, std::size_t limit) { return detail::EncodedSize(n, n / 2 * 2, limit); },
     [](Wide n) { return n == 0 ? 0 : 2 * n - 1 + n / 2 * 2; }, kMax / 3},
    {"decoded bound",
     [](std::size_t n, std::size_t limit) { return detail::DecodedBound(n, limit); },
     [](Wide n) { return (4 * n + 6) / 3; }, kMax / 4 * 3},
};

// Small lengths, the neighbourhood of the edge, and the very largest.
std::vector<std::size_t> LengthsAround(std::size_t edge) {
  std::vector<std::size_t> lengths = {0, 1, 2, 3, 1000, kMax - 1, kMax};
  for (std::size_t delta = 0; delta <= 8; ++delta) {
    lengths.push_back(edge - delta);
    lengths.push_back(edge + delta);
  }
  return lengths;
}

TEST(ResultSize, NearSizeMaxIsExactOrTooLargeNeverWrapped) {
  for (const SizeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    bool sawFit = false;
    bool sawTooLarge = false;
    for (const std::size_t n : LengthsAround(c.edge)) {
      SCOPED_TRACE(n);
      const Wide truth = c.model(n);
      if (truth <= kMax) {
        sawFit |= n > 1000;
        EXPECT_EQ(c.size(n, kMax), static_cast<std::size_t>(truth));
        continue;
      }
      sawTooLarge = true;
      try {
        const std::size_t wrapped = c.size(n, kMax);
        ADD_FAILURE() << "gave " << wrapped << " instead of ResultTooLarge";
      } catch (const ResultTooLarge& tooLarge) {
        EXPECT_EQ(tooLarge.bytes(), truth < kMax64 ? static_cast<std::uint64_t>(truth) : kMax64);
      }
    }
    // The lengths reach both sides of the edge.
    EXPECT_TRUE(sawFit);
    EXPECT_TRUE(sawTooLarge);
  }
}

// A size that fits in size_t but is more than the limit given (what a Text
// can hold) is too large as well.
TEST(ResultSize, PastTheLimitIsTooLarge) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{1000}, kMax / 4}) {
    SCOPED_TRACE(n);
    const std::size_t encoded = detail::EncodedSize(n, n, kMax);
    EXPECT_EQ(detail::EncodedSize(n, n, encoded), encoded);
    EXPECT_THROW(detail::EncodedSize(n, n, encoded - 1), ResultTooLarge);
    const std::size_t bound = detail::DecodedBound(n, kMax);
    EXPECT_EQ(detail::DecodedBound(n, bound), bound);
    EXPECT_THROW(detail::DecodedBound(n, bound - 1), ResultTooLarge);
  }
}

}  // namespace
}  // namespace plimsett
