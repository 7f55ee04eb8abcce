// The quick ways with AVX-512 (with VBMI and VBMI2): the hex digits of a
// whole block of pieces gathered by byte permutes across its registers,
// checked and turned into bytes at once; signed numbers a window at a time
// with their ends and beginnings packed into vectors of positions, as the
// byte-set text's decoder reads its written form. Built into every x86
// build but only called where the processor has them. Each goes on with
// the portable quick way where a block holds anything else.
#include "core/form_quick_ways.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <array>
#include <bit>

#include "core/form_spellings.h"
#include "core/processor.h"
#include "core/x86_intrinsics.h"

namespace plimsett::detail {

namespace {

#define PLIMSETT_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2")))

using Indexes = std::array<std::uint8_t, 64>;

// What lies 1 KiB ahead is asked for now: the hardware's own prefetching
// falls behind on long texts, as the byte-set text's decoder found.
constexpr std::size_t kPrefetchDistance = 1024;

void Prefetch(const std::uint8_t* p, std::size_t lines) {
  // Its address is made as a number, as a pointer may not point past the
  // input; a prefetch there does no harm.
  const auto at = reinterpret_cast<std::uintptr_t>(p) + kPrefetchDistance;
  for (std::size_t line = 0; line < lines; ++line) {
    __builtin_prefetch(reinterpret_cast<const void*>(at + 64 * line));
  }
}

PLIMSETT_AVX512 __m512i Load(const Indexes& indexes) { return _mm512_loadu_si512(indexes.data()); }

PLIMSETT_AVX512 __m512i Bytes(char b) { return _mm512_set1_epi8(b); }

// The values of 64 hex digits of either case; `odd` gains every lane that
// holds none.
PLIMSETT_AVX512 __m512i HexValues(__m512i c, __mmask64& odd) {
  const __m512i digit = _mm512_sub_epi8(c, Bytes('0'));
  const __mmask64 isDigit = _mm512_cmple_epu8_mask(digit, Bytes(9));
  const __m512i letter = _mm512_sub_epi8(_mm512_or_si512(c, Bytes(0x20)), Bytes('a'));
  const __mmask64 isLetter = _mm512_cmple_epu8_mask(letter, Bytes(5));
  odd |= ~(isDigit | isLetter);
  return _mm512_mask_blend_epi8(isDigit, _mm512_add_epi8(letter, Bytes(10)), digit);
}

// Bytes from their high and low digits' values.
PLIMSETT_AVX512 __m512i Joined(__m512i high, __m512i low) {
  // A high digit's value is below 16: shifted in 16-bit lanes, it stays in
  // its byte.
  return _mm512_or_si512(_mm512_slli_epi16(high, 4), low);
}

// A block of pieces of a fixed width: the registers that hold it, what
// each byte there must be where it is the form's own character (care), and
// where each piece's hex digits are.
template <std::size_t kWidth, std::size_t kRegisters>
struct Block {
  std::array<Indexes, kRegisters> expected{};
  std::array<std::uint64_t, kRegisters> care{};
  // Lane i of the first 64 digits (high digits first, then low ones where
  // a block has 32 pieces) comes from byte first[i] of the first two
  // registers, or from byte rest[i] of the third where restLanes says.
  Indexes first{};
  Indexes rest{};
  std::uint64_t restLanes = 0;
};

// Gathers the block's digits: lane i from byte `source(i)` of the block.
template <std::size_t kWidth, std::size_t kRegisters, typename Source>
constexpr void GatherFrom(Block<kWidth, kRegisters>& block, Source source) {
  for (unsigned lane = 0; lane < 64; ++lane) {
    const unsigned at = source(lane);
    if (at < 128) {
      block.first[lane] = static_cast<std::uint8_t>(at);
    } else {
      block.rest[lane] = static_cast<std::uint8_t>(at - 128);
      block.restLanes |= std::uint64_t{1} << lane;
    }
  }
}

template <std::size_t kWidth, std::size_t kRegisters>
constexpr Block<kWidth, kRegisters> MakeBlock(Form form, std::size_t skip) {
  // The piece as the writer writes it after the first: its text from
  // `skip` on, then the start of the next one's up to `skip`.
  const FormSpelling spelling = SpellingOf(form, 0);
  std::array<char, kWidth> piece{};
  for (std::size_t i = 0; i < kWidth; ++i) piece[i] = spelling.text[(skip + i) % kWidth];
  const std::size_t high = (spelling.length - 2 + kWidth - skip) % kWidth;
  Block<kWidth, kRegisters> block;
  for (std::size_t at = 0; at < 64 * kRegisters; ++at) {
    const std::size_t character = at % kWidth;
    if (character == high || character == (high + 1) % kWidth) continue;
    block.expected[at / 64][at % 64] = static_cast<std::uint8_t>(piece[character]);
    block.care[at / 64] |= std::uint64_t{1} << (at % 64);
  }
  return block;
}

// Whether the registers hold anything but the form's own characters where
// those belong.
template <std::size_t kWidth, std::size_t kRegisters>
PLIMSETT_AVX512 bool Odd(const Block<kWidth, kRegisters>& block, const __m512i* x) {
  __mmask64 odd = 0;
  for (std::size_t k = 0; k < kRegisters; ++k) {
    odd |= _mm512_mask_cmpneq_epi8_mask(block.care[k], x[k], Load(block.expected[k]));
  }
  return odd != 0;
}

template <std::size_t kWidth, std::size_t kRegisters>
PLIMSETT_AVX512 __m512i Gathered(const Block<kWidth, kRegisters>& block, const __m512i* x) {
  const __m512i lanes = _mm512_permutex2var_epi8(x[0], Load(block.first), x[1]);
  return _mm512_mask_permutexvar_epi8(lanes, block.restLanes, Load(block.rest), x[2]);
}

// Hex: "d6 ", 64 pieces in three registers.
constexpr Block<3, 3> kHexHighs = [] {
  Block<3, 3> block = MakeBlock<3, 3>(Form::kHex, 1);
  GatherFrom(block, [](unsigned lane) { return 3 * lane; });
  return block;
}();
constexpr Block<3, 3> kHexLows = [] {
  Block<3, 3> block = MakeBlock<3, 3>(Form::kHex, 1);
  GatherFrom(block, [](unsigned lane) { return 3 * lane + 1; });
  return block;
}();

// Blocks of kRegisters registers as the writer writes them, each of which
// `join` turns into kPieces bytes, while the block is followed by `next`
// where that is not 0; then the portable way, from the first block that
// holds anything else.
using Join = __m512i (*)(const __m512i* x, __mmask64& odd);

template <std::size_t kPieces, char kNext, Join kJoin, std::size_t kWidth, std::size_t kRegisters>
PLIMSETT_AVX512 std::size_t QuickBlocks(Form form, const Block<kWidth, kRegisters>& block,
                                        const std::uint8_t* p, const std::uint8_t* end,
                                        char*& out) {
  constexpr std::size_t kBytes = 64 * kRegisters;
  constexpr std::size_t kAfter = kNext != 0 ? 1 : 0;
  constexpr __mmask64 kKept = kPieces == 64 ? ~__mmask64{0} : (__mmask64{1} << kPieces) - 1;
  const std::uint8_t* const from = p;
  char* o = out;
  while (static_cast<std::size_t>(end - p) >= kBytes + kAfter &&
         (kNext == 0 || p[kBytes] == kNext)) {
    Prefetch(p, kRegisters);
    __m512i x[kRegisters];
    for (std::size_t k = 0; k < kRegisters; ++k) x[k] = _mm512_loadu_si512(p + 64 * k);
    __mmask64 odd = 0;
    const __m512i bytes = kJoin(x, odd);
    odd |= _mm512_cmpeq_epi8_mask(bytes, _mm512_setzero_si512()) & kKept;
    if (odd != 0 || Odd(block, x)) break;
    _mm512_mask_storeu_epi8(o, kKept, bytes);
    p += kBytes;
    o += kPieces;
  }
  out = o;
  return static_cast<std::size_t>(p - from) + PortableQuickWay(form)(p, end, out);
}

PLIMSETT_AVX512 __m512i JoinHex(const __m512i* x, __mmask64& odd) {
  return Joined(HexValues(Gathered(kHexHighs, x), odd), HexValues(Gathered(kHexLows, x), odd));
}

PLIMSETT_AVX512 std::size_t QuickHexAvx512(const std::uint8_t* p, const std::uint8_t* end,
                                           char*& out) {
  return QuickBlocks<64, 0, JoinHex>(Form::kHex, kHexHighs, p, end, out);
}

// 0x: " 0xd6,", 32 pieces in three registers, their high digits in the
// low half of the lanes and their low digits in the high half.
constexpr Block<6, 3> k0xDigits = [] {
  Block<6, 3> block = MakeBlock<6, 3>(Form::k0x, 1);
  GatherFrom(block, [](unsigned lane) { return 6 * (lane % 32) + 3 + lane / 32; });
  return block;
}();

PLIMSETT_AVX512 __m512i Join0x(const __m512i* x, __mmask64& odd) {
  const __m512i values = HexValues(Gathered(k0xDigits, x), odd);
  return Joined(values, _mm512_shuffle_i64x2(values, values, 0xEE));
}

PLIMSETT_AVX512 std::size_t Quick0xAvx512(const std::uint8_t* p, const std::uint8_t* end,
                                          char*& out) {
  return QuickBlocks<32, 0, Join0x>(Form::k0x, k0xDigits, p, end, out);
}

// Escape: "\xd6", 32 pieces in each two registers, their high digits in
// the low half of the lanes and their low digits in the high half; a block
// of 64 is ended by the backslash after it.
constexpr Block<4, 4> kEscapeDigits = [] {
  Block<4, 4> block = MakeBlock<4, 4>(Form::kEscape, 0);
  GatherFrom(block, [](unsigned lane) { return 4 * (lane % 32) + 2 + lane / 32; });
  return block;
}();

PLIMSETT_AVX512 __m512i JoinEscape(const __m512i* x, __mmask64& odd) {
  const __m512i first = Load(kEscapeDigits.first);
  const __m512i a = HexValues(_mm512_permutex2var_epi8(x[0], first, x[1]), odd);
  const __m512i b = HexValues(_mm512_permutex2var_epi8(x[2], first, x[3]), odd);
  return Joined(_mm512_shuffle_i64x2(a, b, 0x44), _mm512_shuffle_i64x2(a, b, 0xEE));
}

PLIMSETT_AVX512 std::size_t QuickEscapeAvx512(const std::uint8_t* p, const std::uint8_t* end,
                                              char*& out) {
  return QuickBlocks<64, '\\', JoinEscape>(Form::kEscape, kEscapeDigits, p, end, out);
}

constexpr Indexes kPositions = [] {
  Indexes positions{};
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::uint8_t>(i);
  return positions;
}();

std::uint64_t BelowLowest(std::uint64_t bits) {
  return bits == 0 ? ~std::uint64_t{0} : (bits & (0 - bits)) - 1;
}

// The digit `back` places before each piece's end, where the piece has that
// many digits, else 0.
PLIMSETT_AVX512 __m512i DigitBefore(__m512i window, __m512i ends, __m512i lengths, char back) {
  const __mmask64 there = _mm512_cmpge_epu8_mask(lengths, Bytes(back));
  return _mm512_maskz_sub_epi8(
      there, _mm512_permutexvar_epi8(_mm512_sub_epi8(ends, Bytes(back)), window), Bytes('0'));
}

// Signed: the pieces of a window up to anything but digits, commas and a
// minus at a piece's start, each one to three digits worth -128 to 127.
PLIMSETT_AVX512 std::size_t QuickSignedAvx512(const std::uint8_t* p, const std::uint8_t* end,
                                              char*& out) {
  const std::uint8_t* const from = p;
  char* o = out;
  const __m512i positions = Load(kPositions);
  while (end - p >= 64) {
    Prefetch(p, 1);
    const __m512i window = _mm512_loadu_si512(p);
    const __mmask64 commas = _mm512_cmpeq_epi8_mask(window, Bytes(','));
    const __mmask64 minus = _mm512_cmpeq_epi8_mask(window, Bytes('-'));
    const __mmask64 digits = _mm512_cmple_epu8_mask(_mm512_sub_epi8(window, Bytes('0')), Bytes(9));
    const std::uint64_t starts = commas << 1 | 1;
    const std::uint64_t odd = ~(commas | digits | minus) | (minus & ~starts);
    const std::uint64_t separators = commas & BelowLowest(odd);
    const auto count = static_cast<unsigned>(std::popcount(separators));
    if (count == 0) break;
    const __mmask64 pieces = count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
    const __m512i ends = _mm512_maskz_compress_epi8(separators, positions);
    const __m512i begins = _mm512_maskz_compress_epi8(starts, positions);
    const __mmask64 negative =
        _mm512_mask_cmpeq_epi8_mask(pieces, _mm512_permutexvar_epi8(begins, window), Bytes('-'));
    const __m512i lengths =
        _mm512_sub_epi8(ends, _mm512_mask_add_epi8(begins, negative, begins, Bytes(1)));
    const __m512i ones = DigitBefore(window, ends, lengths, 1);
    const __m512i tens = DigitBefore(window, ends, lengths, 2);
    const __m512i hundreds = DigitBefore(window, ends, lengths, 3);
    // Tens times 8 plus tens times 2: no digit's bits cross into the next byte.
    const __m512i belowHundred = _mm512_add_epi8(
        _mm512_add_epi8(_mm512_slli_epi16(tens, 3), _mm512_slli_epi16(tens, 1)), ones);
    const __mmask64 oneHundred = _mm512_cmpeq_epi8_mask(hundreds, Bytes(1));
    const __m512i values = _mm512_mask_add_epi8(belowHundred, oneHundred, belowHundred, Bytes(100));
    // One to three digits worth 1 to 127, or to 128 after a minus: less
    // one, a length or value of 0 wraps past every limit.
    const __m512i most = _mm512_mask_blend_epi8(negative, Bytes(126), Bytes(127));
    const __mmask64 wrong = _mm512_cmpgt_epu8_mask(_mm512_sub_epi8(lengths, Bytes(1)), Bytes(2)) |
                            _mm512_cmpgt_epu8_mask(hundreds, Bytes(1)) |
                            _mm512_cmpgt_epu8_mask(_mm512_sub_epi8(values, Bytes(1)), most);
    const __m512i bytes = _mm512_mask_sub_epi8(values, negative, _mm512_setzero_si512(), values);
    const std::uint64_t wrongPieces = wrong & pieces;
    const auto taken = static_cast<unsigned>(std::countr_zero(wrongPieces | ~pieces));
    if (taken == 0) break;
    _mm512_mask_storeu_epi8(o, pieces & ((__mmask64{1} << taken) - 1), bytes);
    o += taken;
    if (taken == count) {
      p += 64 - std::countl_zero(separators);  // past the last piece's comma
      if (separators != commas) break;
      continue;
    }
    // Past the comma of the last piece taken, before one that is not.
    std::uint64_t last = separators;
    for (unsigned i = 1; i < taken; ++i) last &= last - 1;
    p += std::countr_zero(last) + 1;
    break;
  }
  out = o;
  return static_cast<std::size_t>(p - from) + PortableQuickWay(Form::kSigned)(p, end, out);
}

#undef PLIMSETT_AVX512

}  // namespace

QuickWay Avx512QuickWay(Form form) {
  static constexpr std::array<QuickWay, kFormCount> kWays = {
      nullptr, QuickSignedAvx512, QuickHexAvx512, Quick0xAvx512, QuickEscapeAvx512};
  return ProcessorHasAvx512Vbmi2() ? kWays[static_cast<std::size_t>(form)] : nullptr;
}

}  // namespace plimsett::detail

#else

namespace plimsett::detail {

QuickWay Avx512QuickWay(Form) { return nullptr; }

}  // namespace plimsett::detail

#endif
