// The flat tables with AVX-512 (F, BW, VBMI, VBMI2): UTF-8 whose characters
// are ASCII and three-byte sequences, as most CJK text is, and code page
// bytes of ASCII and double-byte characters, converted 64 bytes at a time,
// in batches: the characters (or codes) taken out of each block by byte
// compression, their table entries read in one plain loop over the batch,
// and put in place by byte expansion and compression. A block with
// anything else is left to the scalar walk, which refuses where it must.
// Built into every x86 build but only called where the processor has these
// instructions.
#include "encodings/flat_code_page.h"
#include "encodings/utf8_vectors.h"  // PLIMSETT_X86_VECTORS

#if PLIMSETT_X86_VECTORS

#include "core/x86_intrinsics.h"

#include <bit>
#include <cstdint>

#include "core/processor.h"
#include "core/window_masks.h"     // FirstBytes
#include "encodings/ascii_runs.h"  // ByteRanges

namespace plimsett::encodings::detail {

namespace {

#define PLIMSETT_VBMI2 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2")))

// Encoding goes in batches of up to 64 blocks of 64 bytes of UTF-8, three
// passes over each batch, as decoding does below:
//  1. For each block, the number of each character whose sequence begins
//     in it, from its three bytes compressed out of the block and of the
//     block read one and two bytes on (a sequence begun in the block's last
//     two bytes ends in the next).
//  2. The table entry of every character, one load each.
//  3. For each block, each entry's two bytes expanded into the places of
//     the sequence's first two bytes and the third bytes compressed away.
//     Where a sequence begins in a block's last byte, its code's second
//     byte goes into the next block's first place.
// A block with anything but ASCII and sequences of three bytes, or with a
// character whose code is not two bytes, ends the batch before it and is
// left to the scalar walk, which refuses where it must.

struct alignas(64) FromUtf8Picks {
  // Bytes 0 and 1 of 32 entries side by side; the same begun with byte 1
  // of the entry before them, for a code carried in.
  unsigned char pairs[2][64];
};

constexpr FromUtf8Picks MakeFromUtf8Picks() {
  FromUtf8Picks picks{};
  for (unsigned k = 0; k < 64; ++k) {
    picks.pairs[0][k] = static_cast<unsigned char>(4 * (k / 2) + k % 2);
    // With the entry before at 0: its byte 1, then the pairs from entry 1.
    picks.pairs[1][k] = static_cast<unsigned char>(k == 0 ? 1 : 4 * ((k + 1) / 2) + (k + 1) % 2);
  }
  return picks;
}

constexpr FromUtf8Picks kFromUtf8Picks = MakeFromUtf8Picks();

// Pass 2 of either way: the table entry of each of the `count` keys at
// `keys`, one load each and nothing else in the loop, which then runs at
// the speed of the loads; then zeros, so that loads of 32 entries from any
// of them read nothing left over. The entries are checked a block at a
// time in pass 3.
PLIMSETT_VBMI2 void LookUp(const std::uint16_t* keys, std::size_t count, const std::uint32_t* table,
                           std::uint32_t* entries) {
  for (std::size_t k = 0; k < count; ++k) entries[k] = table[keys[k]];
  _mm512_storeu_si512(entries + count, _mm512_setzero_si512());
  _mm512_storeu_si512(entries + count + 16, _mm512_setzero_si512());
}

// Whether the first `count` (up to 32) entries at `entries` all hold
// `bytes` bytes.
PLIMSETT_VBMI2 bool AllOfLength(const std::uint32_t* entries, std::size_t count, unsigned bytes) {
  const std::uint32_t wanted = count == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << count) - 1;
  const __m512i length = _mm512_set1_epi32(static_cast<int>(bytes));
  return (_mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(wanted),
                                        _mm512_srli_epi32(_mm512_loadu_si512(entries), 24),
                                        length) |
          _mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(wanted >> 16),
                                        _mm512_srli_epi32(_mm512_loadu_si512(entries + 16), 24),
                                        length)) == 0;
}

// The bytes at `at` where `places` says, compressed, in 16-bit lanes.
PLIMSETT_VBMI2 __m512i Widened(std::uint64_t places, const unsigned char* at) {
  return _mm512_cvtepu8_epi16(
      _mm512_castsi512_si256(_mm512_maskz_compress_epi8(places, _mm512_loadu_si512(at))));
}

PLIMSETT_VBMI2 std::size_t FromUtf8Avx512(const unsigned char* p, std::size_t n,
                                          const std::uint32_t* forms, char*& out) {
  constexpr std::size_t kBlocks = 64;
  alignas(64) std::uint16_t characters[kBlocks * 32 + 32];
  // One entry before the batch's own, for a code carried in; then room for
  // loads of 32 entries from the last.
  alignas(64) std::uint32_t entryRoom[16 + kBlocks * 32 + 32];
  std::uint32_t* const entries = entryRoom + 16;
  std::uint64_t threesOf[kBlocks];
  const __m512i sixBits = _mm512_set1_epi16(0x3F);
  char* o = out;
  std::size_t i = 0;
  std::uint64_t carry = 0;  // 1: byte i is the second byte of a sequence begun before it
  std::uint64_t last = 0;   // where sequences begin in the last block taken
  bool stopped = false;
  while (!stopped) {
    // Pass 1. A block needs the two bytes after it.
    std::size_t blocks = 0;
    std::size_t count = 0;
    for (; blocks < kBlocks && i + 64 * blocks + 66 <= n; ++blocks) {
      const unsigned char* b = p + i + 64 * blocks;
      const __m512i block = _mm512_loadu_si512(b);
      if (_mm512_movepi8_mask(block) == 0) {  // ASCII
        threesOf[blocks] = 0;
        continue;
      }
      const std::uint64_t leads =
          _mm512_cmpge_epu8_mask(block, _mm512_set1_epi8(static_cast<char>(0xC0)));
      const std::uint64_t threes = _mm512_mask_cmplt_epu8_mask(
          leads, _mm512_sub_epi8(block, _mm512_set1_epi8(static_cast<char>(0xE0))),
          _mm512_set1_epi8(0x10));
      if (threes != leads) {
        stopped = true;
        break;
      }
      threesOf[blocks] = threes;
      const __m512i character = _mm512_or_si512(
          _mm512_or_si512(_mm512_slli_epi16(Widened(threes, b), 12),
                          _mm512_slli_epi16(_mm512_and_si512(Widened(threes, b + 1), sixBits), 6)),
          _mm512_and_si512(Widened(threes, b + 2), sixBits));
      _mm512_storeu_si512(characters + count, character);
      count += static_cast<std::size_t>(std::popcount(threes));
    }
    if (blocks == 0) break;
    // Pass 2.
    LookUp(characters, count, forms, entries);
    // Pass 3.
    std::size_t taken = 0;
    for (std::size_t k = 0; k < blocks; ++k) {
      const std::uint64_t threes = threesOf[k];
      const auto codes = static_cast<std::size_t>(std::popcount(threes));
      const __m512i block = _mm512_loadu_si512(p + i);
      const auto other = static_cast<std::uint64_t>(_mm512_movepi8_mask(block));
      if (other == 0) {
        _mm512_storeu_si512(o, block);
        o += 64;
      } else {
        if (!AllOfLength(entries + taken, codes, 2)) {
          stopped = true;
          break;
        }
        const std::uint32_t* const from = entries + taken - carry;
        const __m512i pairs = _mm512_permutex2var_epi8(
            _mm512_loadu_si512(from), _mm512_load_si512(kFromUtf8Picks.pairs[carry]),
            _mm512_loadu_si512(from + 16));
        // The places of each code: a sequence's first two bytes.
        const std::uint64_t places = threes | threes << 1 | carry;
        const __m512i placed = _mm512_mask_expand_epi8(block, places, pairs);
        const std::uint64_t kept = ~other | places;
        _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, placed));
        o += std::popcount(kept);
      }
      i += 64;
      taken += codes;
      carry = threes >> 63;
      last = threes;
    }
    if (taken > 0) entries[-1] = entries[taken - 1];
  }
  // A sequence begun in the last byte taken is left to the scalar walk, its
  // code's first byte taken back; one begun in the byte before it is whole
  // but for its third byte, which is read here.
  if ((last >> 63) != 0) {
    --o;
    --i;
  } else if ((last >> 62 & 1) != 0) {
    ++i;
  }
  out = o;
  return i;
}

// The other way, in batches of up to 64 blocks of 64 bytes of the code
// page, three passes over each batch:
//  1. For each block, where its characters begin (a run of lead bytes that
//     begins a character has one begin at every second byte, and a
//     character begun in the block's last byte carries into the next), and
//     the code of each double-byte character: its lead byte and the byte
//     after it, compressed side by side into a list of codes.
//  2. The table entry of every code on the list, one load each: a plain
//     loop over the whole batch, where a gather for every 16 codes cost
//     far more on the processors at hand.
//  3. For each block, each entry's first and second UTF-8 byte expanded
//     into the places of its lead byte, and the third into the place of
//     its second byte; the block's bytes then interleaved with the second
//     UTF-8 bytes and compressed into what is written.
// A block with a single byte that is no ASCII, or with a code whose
// character is not three bytes of UTF-8 (or none), ends the batch before
// it and is left to the scalar walk.

struct alignas(64) ToUtf8Picks {
  unsigned char bytes[3][64];   // byte k of the entries, for k = 0, 1, 2
  unsigned char halves[2][64];  // the first and second half interleaved
};

constexpr ToUtf8Picks MakeToUtf8Picks() {
  ToUtf8Picks picks{};
  for (unsigned k = 0; k < 64; ++k) {
    for (unsigned byte = 0; byte < 3; ++byte) {
      // Entry k of 32 lies in the first vector of 16 or the second.
      picks.bytes[byte][k] = static_cast<unsigned char>(k < 32 ? 4 * k + byte : 0);
    }
    picks.halves[0][k] = static_cast<unsigned char>(k % 2 == 0 ? k / 2 : 64 + k / 2);
    picks.halves[1][k] = static_cast<unsigned char>(k % 2 == 0 ? 32 + k / 2 : 96 + k / 2);
  }
  return picks;
}

constexpr ToUtf8Picks kToUtf8Picks = MakeToUtf8Picks();

// The lead bytes' ranges (one or two) as vectors, made once.
struct LeadRanges {
  __m512i first[2];
  __m512i span[2];
  unsigned count;
};

PLIMSETT_VBMI2 LeadRanges MakeLeadRanges(const ByteRanges& leads) {
  LeadRanges ranges{};
  for (unsigned r = 0; r < leads.count; ++r) {
    ranges.first[r] = _mm512_set1_epi8(static_cast<char>(leads.first[r]));
    ranges.span[r] = _mm512_set1_epi8(static_cast<char>(leads.last[r] - leads.first[r]));
  }
  ranges.count = leads.count;
  return ranges;
}

PLIMSETT_VBMI2 std::uint64_t LeadBytesIn(__m512i block, const LeadRanges& leads) {
  if (leads.count == 0) return 0;
  std::uint64_t mask =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(block, leads.first[0]), leads.span[0]);
  if (leads.count == 2) {
    mask |= _mm512_cmple_epu8_mask(_mm512_sub_epi8(block, leads.first[1]), leads.span[1]);
  }
  return mask;
}

// Bit k of `bits` moved to bit 2k + 1, with every even bit set: of 32
// characters' places widened to two bytes each, which are written.
PLIMSETT_VBMI2 std::uint64_t WrittenBytes(std::uint32_t bits) {
#if defined(__x86_64__)
  return 0x5555555555555555u | _pdep_u64(bits, 0xAAAAAAAAAAAAAAAAu);
#else
  std::uint64_t spread = bits;
  spread = (spread | spread << 16) & 0x0000FFFF0000FFFFu;
  spread = (spread | spread << 8) & 0x00FF00FF00FF00FFu;
  spread = (spread | spread << 4) & 0x0F0F0F0F0F0F0F0Fu;
  spread = (spread | spread << 2) & 0x3333333333333333u;
  spread = (spread | spread << 1) & 0x5555555555555555u;
  return 0x5555555555555555u | spread << 1;
#endif
}

// Byte k of each of the 32 entries at `entries`, in 32 bytes.
PLIMSETT_VBMI2 __m512i EntryBytes(const std::uint32_t* entries, unsigned k) {
  return _mm512_permutex2var_epi8(_mm512_loadu_si512(entries),
                                  _mm512_load_si512(kToUtf8Picks.bytes[k]),
                                  _mm512_loadu_si512(entries + 16));
}

PLIMSETT_VBMI2 std::size_t ToUtf8Avx512(const unsigned char* p, std::size_t n,
                                        const std::uint32_t* utf8, const ByteRanges& leadBytes,
                                        char*& out) {
  constexpr std::size_t kBlocks = 64;
  alignas(64) std::uint16_t codes[kBlocks * 32 + 32];
  // One entry before the batch's own: the last of the batch before, whose
  // third byte a carried character still needs. Then room for the loads
  // of 32 entries from the last.
  alignas(64) std::uint32_t entryRoom[16 + kBlocks * 32 + 32];
  std::uint32_t* const entries = entryRoom + 16;
  std::uint64_t firstsOf[kBlocks];
  const __m512i firstHalf = _mm512_load_si512(kToUtf8Picks.halves[0]);
  const __m512i secondHalf = _mm512_load_si512(kToUtf8Picks.halves[1]);
  const __m512i pairBytes = firstHalf;  // second bytes and lead bytes side by side
  const LeadRanges leadRanges = MakeLeadRanges(leadBytes);
  char* o = out;
  std::size_t i = 0;
  std::uint64_t carry = 0;  // 1: byte i is the second byte of a character begun before it
  bool stopped = false;
  while (!stopped) {
    // Pass 1. The block needs the byte after it, for a character it carries.
    std::size_t blocks = 0;
    std::size_t count = 0;
    for (std::uint64_t carried = carry; blocks < kBlocks && i + 64 * blocks + 65 <= n; ++blocks) {
      const unsigned char* b = p + i + 64 * blocks;
      const __m512i block = _mm512_loadu_si512(b);
      const std::uint64_t high = _mm512_movepi8_mask(block);
      if ((high | carried) == 0) {  // ASCII
        firstsOf[blocks] = 0;
        continue;
      }
      // Where the characters begin. A character carried in makes the
      // block's first byte a second byte, which turns over the run of lead
      // bytes it begins: worked out so, blocks wait on each other for a
      // few instructions only.
      const std::uint64_t leadMask = LeadBytesIn(block, leadRanges);
      const std::uint64_t firstRun = leadMask & ~(leadMask + 1);
      const std::uint64_t firsts =
          plimsett::detail::FirstBytes(leadMask) ^ (firstRun & (0 - carried));
      if ((high & ~(firsts | firsts << 1 | carried)) != 0) {
        stopped = true;
        break;
      }
      firstsOf[blocks] = firsts;
      const __m512i seconds = _mm512_maskz_compress_epi8(firsts, _mm512_loadu_si512(b + 1));
      const __m512i leads = _mm512_maskz_compress_epi8(firsts, block);
      _mm512_storeu_si512(codes + count, _mm512_permutex2var_epi8(seconds, pairBytes, leads));
      count += static_cast<std::size_t>(std::popcount(firsts));
      carried = firsts >> 63;
    }
    if (blocks == 0) break;
    // Pass 2.
    LookUp(codes, count, utf8, entries);
    // Pass 3.
    std::size_t taken = 0;
    for (std::size_t k = 0; k < blocks; ++k) {
      const std::uint64_t firsts = firstsOf[k];
      const auto characters = static_cast<std::size_t>(std::popcount(firsts));
      if (!AllOfLength(entries + taken, characters, 3)) {
        stopped = true;
        break;
      }
      const __m512i block = _mm512_loadu_si512(p + i);
      if ((firsts | carry) == 0) {
        _mm512_storeu_si512(o, block);
        o += 64;
      } else {
        const std::uint32_t* const entry = entries + taken;
        __m512i low = _mm512_mask_expand_epi8(block, firsts, EntryBytes(entry, 0));
        low = _mm512_mask_expand_epi8(low, firsts << 1 | carry, EntryBytes(entry - carry, 2));
        const __m512i high = _mm512_maskz_expand_epi8(firsts, EntryBytes(entry, 1));
        // Each byte is written, and the second UTF-8 byte after a lead byte.
        const std::uint64_t kept0 = WrittenBytes(static_cast<std::uint32_t>(firsts));
        const std::uint64_t kept1 = WrittenBytes(static_cast<std::uint32_t>(firsts >> 32));
        _mm512_storeu_si512(
            o, _mm512_maskz_compress_epi8(kept0, _mm512_permutex2var_epi8(low, firstHalf, high)));
        o += std::popcount(kept0);
        _mm512_storeu_si512(
            o, _mm512_maskz_compress_epi8(kept1, _mm512_permutex2var_epi8(low, secondHalf, high)));
        o += std::popcount(kept1);
      }
      i += 64;
      taken += characters;
      carry = firsts >> 63;
    }
    if (taken > 0) entries[-1] = entries[taken - 1];
  }
  // A character carried out of the last block taken is left to the scalar
  // walk: its two bytes written so far are taken back.
  if (carry != 0) {
    o -= 2;
    --i;
  }
  out = o;
  return i;
}

}  // namespace

ToUtf8Blocks Avx512ToUtf8Blocks() {
  // Every processor with these instructions has BMI2 too (for pdep), but a
  // virtual machine may say otherwise.
  return plimsett::detail::ProcessorHasAvx512Vbmi2() && __builtin_cpu_supports("bmi2") != 0
             ? ToUtf8Avx512
             : nullptr;
}

FromUtf8Blocks Avx512FromUtf8Blocks() {
  return plimsett::detail::ProcessorHasAvx512Vbmi2() ? FromUtf8Avx512 : nullptr;
}

}  // namespace plimsett::encodings::detail

#else

namespace plimsett::encodings::detail {
FromUtf8Blocks Avx512FromUtf8Blocks() { return nullptr; }
ToUtf8Blocks Avx512ToUtf8Blocks() { return nullptr; }
}  // namespace plimsett::encodings::detail

#endif
