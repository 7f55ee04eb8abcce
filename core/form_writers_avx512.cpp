// The AVX-512 writers (with VBMI and VBMI2): sixty-four bytes at a time,
// their hex digits looked up by one byte permute each, and each sixty-four
// bytes of output put together by one permute of two registers; signed
// numbers made in slots of five characters (",-HTO") and packed by byte
// compression. Built into every x86 build but only called where the
// processor has them.
#include "core/form_writers.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <array>
#include <bit>

#include "core/form_spellings.h"
#include "core/processor.h"
#include "core/x86_intrinsics.h"

namespace plimsett::detail {

namespace {

#define PLIMSETT_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2")))

using Lanes = std::array<std::uint8_t, 64>;

PLIMSETT_AVX512 __m512i Load(const Lanes& lanes) { return _mm512_loadu_si512(lanes.data()); }

PLIMSETT_AVX512 __m512i Bytes(char b) { return _mm512_set1_epi8(b); }

constexpr Lanes kDigits = [] {
  Lanes digits{};
  for (unsigned i = 0; i < 16; ++i) digits[i] = static_cast<std::uint8_t>(kLowerHexDigits[i]);
  return digits;
}();

// Sixty-four bytes written in a form of width `kWidth` make kWidth parts
// of sixty-four bytes. Byte j of part k is character (64k + j) % kWidth of
// byte (64k + j) / kWidth: its high digit (lane b of the first register of
// the permute), its low one (lane b of the second), or a fixed character.
template <unsigned kWidth>
struct Parts {
  std::array<Lanes, kWidth> digits{};
  std::array<std::uint64_t, kWidth> isDigit{};
  std::array<Lanes, kWidth> fixed{};
};

template <unsigned kWidth>
constexpr Parts<kWidth> MakeParts(Form form) {
  const FormSpelling spelling = SpellingOf(form, 0);
  Parts<kWidth> parts;
  for (unsigned k = 0; k < kWidth; ++k) {
    for (unsigned j = 0; j < 64; ++j) {
      const unsigned at = 64 * k + j;
      const auto byte = static_cast<std::uint8_t>(at / kWidth);
      const unsigned character = at % kWidth;
      if (character >= kWidth - 2) {
        parts.digits[k][j] = static_cast<std::uint8_t>(byte + (character == kWidth - 1 ? 64 : 0));
        parts.isDigit[k] |= std::uint64_t{1} << j;
      } else {
        parts.fixed[k][j] = static_cast<std::uint8_t>(spelling.text[character]);
      }
    }
  }
  return parts;
}

constexpr Parts<3> kHexParts = MakeParts<3>(Form::kHex);
constexpr Parts<6> k0xParts = MakeParts<6>(Form::k0x);
constexpr Parts<4> kEscapeParts = MakeParts<4>(Form::kEscape);

template <unsigned kWidth>
PLIMSETT_AVX512 char* WriteFixedAvx512(const Parts<kWidth>& parts, Form form,
                                       const std::uint8_t* in, const std::uint8_t* end, char* out) {
  const __m512i digits = Load(kDigits);
  const __m512i nibbles = Bytes(0x0F);
  while (end - in >= 64) {
    const __m512i bytes = _mm512_loadu_si512(in);
    in += 64;
    const __m512i high =
        _mm512_permutexvar_epi8(_mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibbles), digits);
    const __m512i low = _mm512_permutexvar_epi8(_mm512_and_si512(bytes, nibbles), digits);
    for (unsigned k = 0; k < kWidth; ++k) {
      const __m512i part = _mm512_or_si512(
          _mm512_maskz_permutex2var_epi8(parts.isDigit[k], high, Load(parts.digits[k]), low),
          Load(parts.fixed[k]));
      _mm512_storeu_si512(out + 64 * k, part);
    }
    out += 64 * kWidth;
  }
  return PortableFormWriter(form)(in, end, out);
}

PLIMSETT_AVX512 char* WriteHexAvx512(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixedAvx512(kHexParts, Form::kHex, in, end, out);
}

PLIMSETT_AVX512 char* Write0xAvx512(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixedAvx512(k0xParts, Form::k0x, in, end, out);
}

PLIMSETT_AVX512 char* WriteEscapeAvx512(const std::uint8_t* in, const std::uint8_t* end,
                                        char* out) {
  return WriteFixedAvx512(kEscapeParts, Form::kEscape, in, end, out);
}

// Signed: each byte in a slot of five characters, ",-HTO", of which those
// it has are kept. Part k of the slots of 64 bytes holds slot characters
// 64k to 64k + 63: character (64k + j) % 5 of slot (64k + j) / 5.
constexpr unsigned kSlot = 5;

struct SignedParts {
  std::array<Lanes, kSlot> slot{};       // each lane's slot
  std::array<Lanes, kSlot> character{};  // 1 << its character
  std::array<Lanes, kSlot> tensOnes{};   // for its tens digit lane b, its ones 64 + b
  std::array<std::uint64_t, kSlot> isTensOnes{};
  std::array<Lanes, kSlot> fixed{};  // ',' and '-', '1' for the hundreds
  Lanes ones{};                      // '0' + m % 10 for m of 0 to 127
  Lanes onesHigh{};
  Lanes tens{};  // '0' + m / 10 % 10
  Lanes tensHigh{};
};

constexpr SignedParts kSignedParts = [] {
  SignedParts parts;
  constexpr char kSlotText[] = ",-1";  // the hundreds digit is 1 at most
  for (unsigned k = 0; k < kSlot; ++k) {
    for (unsigned j = 0; j < 64; ++j) {
      const unsigned at = 64 * k + j;
      const auto slot = static_cast<std::uint8_t>(at / kSlot);
      const unsigned character = at % kSlot;
      parts.slot[k][j] = slot;
      parts.character[k][j] = static_cast<std::uint8_t>(1u << character);
      if (character >= 3) {
        parts.tensOnes[k][j] = static_cast<std::uint8_t>(slot + (character == 4 ? 64 : 0));
        parts.isTensOnes[k] |= std::uint64_t{1} << j;
      } else {
        parts.fixed[k][j] = static_cast<std::uint8_t>(kSlotText[character]);
      }
    }
  }
  for (unsigned m = 0; m < 128; ++m) {
    Lanes& ones = m < 64 ? parts.ones : parts.onesHigh;
    Lanes& tens = m < 64 ? parts.tens : parts.tensHigh;
    ones[m % 64] = static_cast<std::uint8_t>('0' + m % 10);
    tens[m % 64] = static_cast<std::uint8_t>('0' + m / 10 % 10);
  }
  return parts;
}();

PLIMSETT_AVX512 char* WriteSignedAvx512(const std::uint8_t* in, const std::uint8_t* end,
                                        char* out) {
  const SignedParts& parts = kSignedParts;
  while (end - in >= 64) {
    const __m512i bytes = _mm512_loadu_si512(in);
    in += 64;
    // The magnitude m: 256 - b from 128 up, 1 to 128.
    const __mmask64 negative = _mm512_movepi8_mask(bytes);
    const __m512i m = _mm512_mask_sub_epi8(bytes, negative, _mm512_setzero_si512(), bytes);
    // 128 (-128) reads the tables' lanes of 0; its digits are set apart.
    const __mmask64 most = _mm512_cmpeq_epi8_mask(m, Bytes(static_cast<char>(128)));
    __m512i ones = _mm512_permutex2var_epi8(Load(parts.ones), m, Load(parts.onesHigh));
    __m512i tens = _mm512_permutex2var_epi8(Load(parts.tens), m, Load(parts.tensHigh));
    ones = _mm512_mask_mov_epi8(ones, most, Bytes('8'));
    tens = _mm512_mask_mov_epi8(tens, most, Bytes('2'));
    // Which characters of its slot each byte keeps: bit c for character c
    // (added, as no two are the same bit).
    const __mmask64 hasHundreds = _mm512_cmpge_epu8_mask(m, Bytes(100));
    const __mmask64 hasTens = _mm512_cmpge_epu8_mask(m, Bytes(10));
    __m512i kept = Bytes(1 | 1 << 4);
    kept = _mm512_mask_add_epi8(kept, negative, kept, Bytes(1 << 1));
    kept = _mm512_mask_add_epi8(kept, hasHundreds, kept, Bytes(1 << 2));
    kept = _mm512_mask_add_epi8(kept, hasTens, kept, Bytes(1 << 3));
    for (unsigned k = 0; k < kSlot; ++k) {
      const __m512i text =
          _mm512_mask_blend_epi8(parts.isTensOnes[k], Load(parts.fixed[k]),
                                 _mm512_permutex2var_epi8(tens, Load(parts.tensOnes[k]), ones));
      const __mmask64 keep = _mm512_test_epi8_mask(
          _mm512_permutexvar_epi8(Load(parts.slot[k]), kept), Load(parts.character[k]));
      const auto count = static_cast<unsigned>(std::popcount(keep));
      _mm512_mask_storeu_epi8(out, count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1,
                              _mm512_maskz_compress_epi8(keep, text));
      out += count;
    }
  }
  return PortableFormWriter(Form::kSigned)(in, end, out);
}

#undef PLIMSETT_AVX512

}  // namespace

FormWriter Avx512FormWriter(Form form) {
  static constexpr std::array<FormWriter, kFormCount> kWriters = {
      nullptr, WriteSignedAvx512, WriteHexAvx512, Write0xAvx512, WriteEscapeAvx512};
  return ProcessorHasAvx512Vbmi2() ? kWriters[static_cast<std::size_t>(form)] : nullptr;
}

}  // namespace plimsett::detail

#else

namespace plimsett::detail {

FormWriter Avx512FormWriter(Form) { return nullptr; }

}  // namespace plimsett::detail

#endif
