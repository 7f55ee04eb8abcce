// UTF-8 checked with WebAssembly SIMD (the web page's module): a block is
// four 16-byte vectors, and the checks are those of utf8_avx2.cpp, lane for
// lane. Every engine that runs the page has these instructions, so a build
// with them always uses this path.
#include "encodings/utf8_vectors.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include "encodings/utf8_lookup.h"

namespace plimsett::encodings::detail {

namespace {

namespace lookup = utf8_lookup;

v128_t Table(const lookup::Table& table) { return wasm_v128_load(table.data()); }

v128_t Load(const unsigned char* p) { return wasm_v128_load(p); }

// The bytes of `input` moved up by N places, the last N bytes of `previous`
// coming in below.
template <int N>
v128_t Earlier(v128_t input, v128_t previous) {
  return wasm_i8x16_shuffle(previous, input, 16 - N, 17 - N, 18 - N, 19 - N, 20 - N, 21 - N, 22 - N,
                            23 - N, 24 - N, 25 - N, 26 - N, 27 - N, 28 - N, 29 - N, 30 - N, 31 - N);
}

v128_t Lookup(v128_t table, v128_t nibbles) { return wasm_i8x16_swizzle(table, nibbles); }

struct Checker {
  v128_t firstHigh = Table(lookup::kFirstHigh);
  v128_t firstLow = Table(lookup::kFirstLow);
  v128_t secondHigh = Table(lookup::kSecondHigh);
  v128_t nibble = wasm_u8x16_splat(0x0F);
  // Non-zero past the end of a vector whose last bytes begin a sequence.
  v128_t unfinishedLimit = wasm_u8x16_make(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1);

  // Non-zero lanes where `input`, after `previous`, is malformed.
  v128_t Errors(v128_t input, v128_t previous) const {
    const v128_t prev1 = Earlier<1>(input, previous);
    const v128_t special =
        wasm_v128_and(wasm_v128_and(Lookup(firstHigh, wasm_u8x16_shr(prev1, 4)),
                                    Lookup(firstLow, wasm_v128_and(prev1, nibble))),
                      Lookup(secondHigh, wasm_u8x16_shr(input, 4)));
    const v128_t third =
        wasm_u8x16_sub_sat(Earlier<2>(input, previous), wasm_u8x16_splat(lookup::kThirdByteAfter));
    const v128_t fourth =
        wasm_u8x16_sub_sat(Earlier<3>(input, previous), wasm_u8x16_splat(lookup::kFourthByteAfter));
    const v128_t wanted = wasm_v128_and(wasm_v128_or(third, fourth), wasm_u8x16_splat(0x80));
    return wasm_v128_xor(wanted, special);
  }

  v128_t Unfinished(v128_t input) const { return wasm_u8x16_sub_sat(input, unfinishedLimit); }
};

std::size_t Simd128Prefix(const unsigned char* p, std::size_t n) {
  const Checker checker;
  v128_t previous = wasm_u8x16_splat(0);
  v128_t unfinished = wasm_u8x16_splat(0);
  std::size_t whole = 0;  // where the well-formed start ends so far
  for (std::size_t i = 0; i + 64 <= n; i += 64) {
    const v128_t a = Load(p + i);
    const v128_t b = Load(p + i + 16);
    const v128_t c = Load(p + i + 32);
    const v128_t d = Load(p + i + 48);
    v128_t errors;
    if (wasm_i8x16_bitmask(wasm_v128_or(wasm_v128_or(a, b), wasm_v128_or(c, d))) == 0) {
      errors = unfinished;  // ASCII cannot finish what the block before began
    } else {
      errors = wasm_v128_or(wasm_v128_or(checker.Errors(a, previous), checker.Errors(b, a)),
                            wasm_v128_or(checker.Errors(c, b), checker.Errors(d, c)));
      unfinished = checker.Unfinished(d);
    }
    if (wasm_v128_any_true(errors)) break;
    previous = d;
    whole = i + 64 - UnfinishedAtEnd(p + i + 64);
  }
  return whole;
}

}  // namespace

Utf8Prefix Simd128Utf8Prefix() { return Simd128Prefix; }

}  // namespace plimsett::encodings::detail

namespace plimsett::encodings {

std::size_t CountUtf8Characters(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const v128_t top = wasm_v128_and(wasm_v128_load(p + i), wasm_u8x16_splat(0xC0));
    continuations += static_cast<std::size_t>(
        __builtin_popcount(wasm_i8x16_bitmask(wasm_i8x16_eq(top, wasm_u8x16_splat(0x80)))));
  }
  return i - continuations + CountUtf8CharactersReference(utf8.substr(i));
}

}  // namespace plimsett::encodings

#endif
