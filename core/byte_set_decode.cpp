// Decoding: pieces are read a window of 64 bytes at a time from bit masks,
// with no branch per byte, and a state machine reads what the windows
// leave: a piece longer than a window, the last bytes of a chunk, and a
// piece that a chunk boundary cuts.
#include <array>
#include <bit>
#include <cstring>

#include "core/byte_lanes.h"
#include "core/byte_set_text.h"
#include "core/decode_window.h"
#include "core/text_rules.h"

namespace plimsett {

namespace {

using detail::FoldedByte;
using detail::IsBlank;
using detail::IsDigit;
using detail::IsLeadByte;
using detail::kWindowReach;
using detail::ShortNumberNibbles;
using detail::WindowMasks;

std::uint32_t DigitOf(std::uint8_t b) { return static_cast<std::uint32_t>(b) - '0'; }

// Output room. A piece keeps at most 4 bytes, one of a single character at
// most 1, and a piece takes its characters and a comma, so a stretch of n
// bytes keeps at most 4 for the piece carried into it plus 4 for every 3
// bytes after ("-1,"). The byte-by-byte reader stores at most one byte past
// what it keeps, and the windows (which take 72 bytes or more) four, which
// MaxOutput (2n + 4) still leaves room for.

// Appends the non-zero bytes of `value`, least significant first. Each byte
// is stored where it lands if the bytes before it are kept, and a zero byte
// is overwritten later; the next piece waits only for the total.
char* WriteValue(char* out, std::uint32_t value) {
  const auto b0 = static_cast<std::uint8_t>(value);
  const auto b1 = static_cast<std::uint8_t>(value >> 8);
  const auto b2 = static_cast<std::uint8_t>(value >> 16);
  const auto b3 = static_cast<std::uint8_t>(value >> 24);
  const std::size_t at1 = b0 != 0;
  const std::size_t at2 = at1 + (b1 != 0);
  const std::size_t at3 = at2 + (b2 != 0);
  out[0] = static_cast<char>(b0);
  out[at1] = static_cast<char>(b1);
  out[at2] = static_cast<char>(b2);
  out[at3] = static_cast<char>(b3);
  return out + at3 + (b3 != 0);
}

// The kept bytes of the value of a number of up to three digits, as it
// stands or negated, in the low half of an entry, and their count in the
// high half. The index is the digits as nibbles (ones | tens << 4 |
// hundreds << 8), plus kNegated after a minus. A short piece then costs one
// load and one four-byte store, whatever its sign.
constexpr std::uint32_t kNegated = 1u << 12;

constexpr std::array<std::uint64_t, 2 * kNegated> MakeShortNumbers() {
  std::array<std::uint64_t, 2 * kNegated> entries{};
  for (std::uint32_t v = 0; v < 1000; ++v) {
    for (const bool negated : {false, true}) {
      std::uint32_t kept = 0;
      std::uint32_t count = 0;
      for (std::uint32_t rest = negated ? 0u - v : v; rest != 0; rest >>= 8) {
        if ((rest & 0xFF) != 0) kept |= (rest & 0xFF) << (8 * count++);
      }
      // Stored as four bytes in memory order, whatever the machine's order.
      const std::array<std::uint8_t, 4> bytes = {
          static_cast<std::uint8_t>(kept), static_cast<std::uint8_t>(kept >> 8),
          static_cast<std::uint8_t>(kept >> 16), static_cast<std::uint8_t>(kept >> 24)};
      const std::uint32_t index = v % 10 | v / 10 % 10 << 4 | v / 100 << 8;
      entries[index | (negated ? kNegated : 0)] =
          std::uint64_t{std::bit_cast<std::uint32_t>(bytes)} | std::uint64_t{count} << 32;
    }
  }
  return entries;
}

constexpr std::array<std::uint64_t, 2 * kNegated> kShortNumbers = MakeShortNumbers();

char* PutShortNumber(char* out, std::uint32_t index) {
  const std::uint64_t entry = kShortNumbers[index];
  const auto kept = static_cast<std::uint32_t>(entry);
  std::memcpy(out, &kept, 4);  // the bytes past the count are spare ones
  return out + (entry >> 32);
}

// ---- Numbers from the bytes of a window -----------------------------------

// The number of the `count` (0 to 8) ASCII digits at `p`, read with one
// 8-byte load: the digits are moved to the top lanes, the missing leading
// ones read as zeros, and neighbours are joined in pairs, fours and eights.
// The subtraction may borrow only upwards from the bytes after the digits,
// which the shift drops (in two steps, as no count of 64 is allowed).
std::uint64_t EightDigitsOrFewer(const std::uint8_t* p, unsigned count) {
  const unsigned half = 4 * (8 - count);
  std::uint64_t lanes = (detail::LoadLanes<std::uint64_t>(p) - 0x3030303030303030u) << half << half;
  lanes = (lanes * 10 + (lanes >> 8)) & 0x00FF00FF00FF00FFu;
  lanes = (lanes * 100 + (lanes >> 16)) & 0x0000FFFF0000FFFFu;
  return (lanes * 10000 + (lanes >> 32)) & 0xFFFFFFFFu;
}

constexpr std::array<std::uint64_t, 9> kPowersOfTen = {1,      10,      100,      1000,     10000,
                                                       100000, 1000000, 10000000, 100000000};

// The value of the digits before the last sixteen of `length` (more than
// sixteen) ASCII digits, eight at a time, and where those last ones begin.
// Reading on modulo 2^64 gives the same low 32 bits as the step-by-step
// value * 10 + digit that wraps at 2^32. Rare, so kept out of line.
[[gnu::noinline]] std::uint64_t LeadingDigitsValue(const std::uint8_t*& p, unsigned& length) {
  std::uint64_t value = 0;
  for (; length > 16; p += 8, length -= 8) {
    value = value * kPowersOfTen[8] + EightDigitsOrFewer(p, 8);
  }
  return value;
}

// The value of `length` ASCII digits modulo 2^32. The last sixteen digits
// or fewer are read as two groups without a branch on their count.
std::uint32_t AsciiDigitsValue(const std::uint8_t* p, unsigned length) {
  std::uint64_t value = 0;
  if (length > 16) value = LeadingDigitsValue(p, length);
  const unsigned last = length < 8 ? length : 8;
  const unsigned first = length - last;
  value = value * kPowersOfTen[first] + EightDigitsOrFewer(p, first);
  value = value * kPowersOfTen[last] + EightDigitsOrFewer(p + first, last);
  return static_cast<std::uint32_t>(value);
}

// The digit nibbles, as ShortNumberNibbles gives them, of the `count` (1 to
// 3) full-width digits at `p`, A3 B0 to A3 B9 each: the low nibble of every
// second byte, moved to the top of three 16-bit lanes and gathered by one
// multiplication, whose partial products cannot overlap.
std::uint32_t WideNumberNibbles(const std::uint8_t* p, unsigned count) {
  const std::uint64_t lanes = (detail::LoadLanes<std::uint64_t>(p) >> 8 & 0x000F000F000Fu)
                              << (16 * (3 - count));
  return static_cast<std::uint32_t>((lanes * 0x0001000010000100u) >> 40 & 0xFFFu);
}

// The value of a run of digits with full-width ones in it, which
// `firstBytes` marks by their first bytes: those are stepped over, and the
// digit is the low nibble of the second byte (B0 to B9), as of an ASCII
// digit (30 to 39).
std::uint32_t MixedDigitsValue(const std::uint8_t* p, unsigned length, std::uint64_t firstBytes) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < length; ++i) {
    if ((firstBytes >> i & 1) == 0) value = value * 10 + (p[i] & 0x0Fu);  // wraps
  }
  return value;
}

std::uint64_t LowBits(unsigned count) { return (std::uint64_t{1} << count) - 1; }

constexpr std::uint64_t kEveryOtherBit = 0x5555555555555555u;

// Position of the lowest set bit of a mask that has one.
unsigned LowestBit(std::uint64_t mask) { return static_cast<unsigned>(__builtin_ctzll(mask)); }

// Where the numbers of all the pieces of a window begin and end, bit i for
// byte i, found for every piece at once: adding the first bit of a run to
// the run's mask carries through the run and leaves one bit just after it.
// Each piece that ends in the window has exactly one bit in `starts` and one
// in `ends`, in piece order; a number without digits begins and ends at the
// same byte.
struct Numbers {
  std::uint64_t starts;    // the first digit, or where the number ends
  std::uint64_t ends;      // the first byte after the digits
  std::uint64_t negative;  // the starts of numbers after - or －
};

Numbers FindNumbers(const WindowMasks& w) {
  // A piece begins after a separator; the byte before a piece is never
  // blank, nor the byte before a number a digit, so each run begins where a
  // piece or number does.
  const std::uint64_t pieces = w.separators << 1 | 1;
  const std::uint64_t afterBlanks =
      ((w.blanks + (pieces & w.blanks)) & ~w.blanks) | (pieces & ~w.blanks);
  const std::uint64_t signs = afterBlanks & w.signs;
  const std::uint64_t wide = signs & w.wideSigns;
  const std::uint64_t afterSigns = (signs & ~wide) << 1 | wide << 2;
  const std::uint64_t negatives = signs & w.minus;
  const std::uint64_t starts = (afterBlanks & ~w.signs) | afterSigns;
  const std::uint64_t ends = ((w.digits + (starts & w.digits)) & ~w.digits) | (starts & ~w.digits);
  return {starts, ends, (negatives & ~wide) << 1 | (negatives & wide) << 2};
}

// `value`, or its negation where `negated` is 1, without a branch.
std::uint32_t WithSign(std::uint32_t value, std::uint32_t negated) {
  return (value ^ (0u - negated)) + negated;
}

// A number of `length` ASCII digits at `p`, negated where `negated` is 1: up
// to three digits with one table load. Inlined into each window loop, as a
// call left in the loop of plain windows slowed it by a third.
[[gnu::always_inline]] inline char* PutAsciiNumber(char* o, const std::uint8_t* p, unsigned length,
                                                   std::uint32_t negated) {
  if (length <= 3) return PutShortNumber(o, ShortNumberNibbles(p, length) | negated * kNegated);
  return WriteValue(o, WithSign(AsciiDigitsValue(p, length), negated));
}

// A window of digits and separators only, as the encoder writes them.
char* WritePlainPieces(char* o, const std::uint8_t* p, std::uint64_t separators) {
  unsigned start = 0;
  do {
    const unsigned separator = LowestBit(separators);
    separators &= separators - 1;
    o = PutAsciiNumber(o, p + start, separator - start, 0);
    start = separator + 1;
  } while (separators != 0);
  return o;
}

// The same, and whether each piece is one the lenient reading takes as
// exactly one byte, or an empty one: one to three digits worth 1 to 255
// (the digits as nibbles compare as the numbers do).
char* WritePlainPiecesChecked(char* o, const std::uint8_t* p, std::uint64_t separators,
                              bool& sound) {
  unsigned start = 0;
  unsigned odd = 0;
  do {
    const unsigned separator = LowestBit(separators);
    separators &= separators - 1;
    const unsigned length = separator - start;
    if (length <= 3) {
      const std::uint32_t digits = ShortNumberNibbles(p + start, length);
      odd |= static_cast<unsigned>(length != 0) & static_cast<unsigned>(digits - 1 >= 0x255);
      o = PutShortNumber(o, digits);
    } else {
      odd = 1;
      o = WriteValue(o, AsciiDigitsValue(p + start, length));
    }
    start = separator + 1;
  } while (separators != 0);
  sound = odd == 0;
  return o;
}

// What the numbers of a window may be, which decides how they are read.
enum class Numerals {
  kShort,  // ASCII, three digits at most: one table load each
  kAscii,  // ASCII, any length
  kWide,   // full-width digits among them
};

// Writes the pieces of a window other than a plain one: blanks, one sign,
// digits, and whatever else, which is ignored. The sign is applied without a
// branch, as signs and their absence may follow each other in any order.
template <Numerals kNumerals>
char* WriteNumbers(char* o, const std::uint8_t* p, const WindowMasks& w, const Numbers& numbers) {
  std::uint64_t starts = numbers.starts;
  std::uint64_t ends = numbers.ends;
  for (std::uint64_t pieces = w.separators; pieces != 0; pieces &= pieces - 1) {
    const unsigned at = LowestBit(starts);
    const unsigned length = LowestBit(ends) - at;
    starts &= starts - 1;
    ends &= ends - 1;
    const auto negated = static_cast<std::uint32_t>(numbers.negative >> at & 1);
    const std::uint64_t wideDigits =
        kNumerals == Numerals::kWide ? w.wideDigits >> at & LowBits(length) : 0;
    if constexpr (kNumerals == Numerals::kShort) {
      o = PutShortNumber(o, ShortNumberNibbles(p + at, length) | negated * kNegated);
    } else if (wideDigits == 0) {
      o = PutAsciiNumber(o, p + at, length, negated);
    } else if (length <= 6 && wideDigits == (kEveryOtherBit & LowBits(length)) && length % 2 == 0) {
      // one to three full-width digits, and nothing else
      o = PutShortNumber(o, WideNumberNibbles(p + at, length / 2) | negated * kNegated);
    } else {
      o = WriteValue(o, WithSign(MixedDigitsValue(p + at, length, wideDigits), negated));
    }
  }
  return o;
}

char* WritePieces(char* o, const std::uint8_t* p, const WindowMasks& w) {
  const Numbers numbers = FindNumbers(w);
  if (w.wideDigits != 0) return WriteNumbers<Numerals::kWide>(o, p, w, numbers);
  // Without four digits in a row anywhere, no number is longer than three.
  const std::uint64_t d = w.digits;
  if ((d & d >> 1 & d >> 2 & d >> 3) == 0) return WriteNumbers<Numerals::kShort>(o, p, w, numbers);
  return WriteNumbers<Numerals::kAscii>(o, p, w, numbers);
}

constexpr std::size_t kPrefetchDistance = 1024;

// Takes every piece that ends in the windows from `p` on, while windows
// begin before `stop`; `p` is where a piece begins, and bytes up to `end`
// may be read. Stops at a piece longer than a window, or where fewer than
// kWindowReach bytes are left, and returns where the pieces it took end.
// Where `sound` is given, it is moved past each window whose pieces are all
// read as one byte each (or are empty), up to the first that is not.
const std::uint8_t* DecodeWindows(const std::uint8_t* p, const std::uint8_t* stop,
                                  const std::uint8_t* end, char*& out, const std::uint8_t** sound) {
  char* o = out;
  const detail::WindowClassifier classify = detail::FastestWindowClassifier();
  // Chosen once: the processor does not change under a running program.
  static const detail::PlainWindowWriter writePlain = detail::Avx512PlainWindowWriter();
  while (p < stop && static_cast<std::size_t>(end - p) >= kWindowReach) {
    // The hardware's own prefetching falls behind on long texts (by a third
    // at 64 MiB): what lies 1 KiB ahead is asked for now. A prefetch past
    // the end of the input does no harm; its address is made as a number,
    // as a pointer may not point there.
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + kPrefetchDistance));
    const WindowMasks w = classify(p);
    if (w.separators == 0) break;
    bool soundWindow = false;
    if (w.plain) {
      // The vector writer takes only windows whose every piece is one to
      // three digits worth 1 to 255: sound ones.
      char* const written = writePlain != nullptr ? writePlain(o, p, w.separators) : nullptr;
      soundWindow = written != nullptr;
      if (written != nullptr) {
        o = written;
      } else if (sound != nullptr) {
        o = WritePlainPiecesChecked(o, p, w.separators, soundWindow);
      } else {
        o = WritePlainPieces(o, p, w.separators);
      }
    } else {
      o = WritePieces(o, p, w);
    }
    p += detail::kWindow - static_cast<unsigned>(std::countl_zero(w.separators));
    if (sound != nullptr) {
      if (soundWindow) {
        *sound = p;
      } else {
        sound = nullptr;
      }
    }
  }
  out = o;
  return p;
}

// Input slice of the one-shot functions: its output fits a staging buffer
// that stays in the first-level cache.
constexpr std::size_t kDecodeSlice = 16 * 1024;

}  // namespace

// ---- The state machine ------------------------------------------------------

const std::uint8_t* ByteSetTextDecoder::Run(const std::uint8_t* p, const std::uint8_t* stop,
                                            const std::uint8_t* end, char*& out,
                                            SoundWindows* sound) {
  char* o = out;
  // Locals rather than members, so the loop keeps them in registers.
  Phase phase = phase_;
  bool negative = negative_;
  std::uint32_t value = value_;

  // One character of an open piece after folding; 0 stands for a two-byte
  // character without a narrow form, which ends the number like any other.
  const auto read = [&](std::uint8_t c) {
    if (phase == Phase::Rest) return;
    if (IsDigit(c)) {
      value = value * 10 + DigitOf(c);  // wraps modulo 2^32
      phase = Phase::Number;
    } else if (phase == Phase::Blank && IsBlank(c)) {
      // still before the number
    } else if (phase == Phase::Blank && (c == '+' || c == '-')) {
      phase = Phase::Number;
      negative = c == '-';
    } else {
      phase = Phase::Rest;
    }
  };

  // Reads to the end of the open piece, or of the input.
  const auto finishPiece = [&] {
    while (p != end) {
      const std::uint8_t b = *p++;
      if (b == ',') {
        o = WriteValue(o, negative ? 0u - value : value);
        phase = Phase::Blank;
        negative = false;
        value = 0;
        return;
      }
      if (!IsLeadByte(b)) {
        read(b);
      } else if (p != end) {
        // The byte after a lead byte is its second byte, even a comma.
        read(FoldedByte(b, *p++));
      } else {
        havePendingLead_ = true;
        pendingLead_ = b;
      }
    }
  };

  if (havePendingLead_ && p != end) {
    havePendingLead_ = false;
    read(FoldedByte(pendingLead_, *p++));
  }
  while (p < stop) {
    if (phase == Phase::Blank) {
      // Only the first run of windows is looked at for sound pieces.
      if (sound != nullptr) sound->begin = sound->end = p;
      p = DecodeWindows(p, stop, end, o, sound != nullptr ? &sound->end : nullptr);
      sound = nullptr;
      if (p >= stop) break;
    }
    finishPiece();
  }

  phase_ = phase;
  negative_ = negative;
  value_ = value;
  out = o;
  return p;
}

std::size_t ByteSetTextDecoder::Decode(std::string_view chunk, char* out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.data());
  const std::uint8_t* const end = p + chunk.size();
  char* o = out;
  Run(p, end, end, o, nullptr);
  return static_cast<std::size_t>(o - out);
}

std::size_t ByteSetTextDecoder::Decode(std::string_view chunk, char* out, Sound& sound) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.data());
  const std::uint8_t* const end = p + chunk.size();
  SoundWindows found{p, p};
  char* o = out;
  Run(p, end, end, o, &found);
  sound = {static_cast<std::size_t>(found.begin - p), static_cast<std::size_t>(found.end - p)};
  return static_cast<std::size_t>(o - out);
}

std::size_t ByteSetTextDecoder::Finish(char* out) {
  // A lead byte still pending is the text's lone last byte: it is dropped
  // and only ends the number. A piece without digits has value 0 and writes
  // nothing, which also covers "no piece open".
  const std::uint32_t value = negative_ ? 0u - value_ : value_;
  *this = ByteSetTextDecoder();
  return static_cast<std::size_t>(WriteValue(out, value) - out);
}

void DecodeByteSetTextInto(std::string_view byteSetText, Text& out) {
  out.clear();
  // A bound on the result is reserved once and only the bytes appended are
  // ever touched. Over the whole text the carried piece is gone: at most 4
  // bytes for every 3 of the text and its missing final comma. A bound past
  // what a Text holds ends in ResultTooLarge before anything is read.
  out.reserve(detail::DecodedBound(byteSetText.size(), out.max_size()));
  // A slice is read on to the end of its last piece, which adds at most a
  // window's pieces or one long piece's four bytes.
  char staging[ByteSetTextDecoder::MaxOutput(kDecodeSlice + detail::kWindow)];
  ByteSetTextDecoder decoder;
  const auto* p = reinterpret_cast<const std::uint8_t*>(byteSetText.data());
  const std::uint8_t* const end = p + byteSetText.size();
  // The slices are cut for the staging buffer only: the windows read on
  // across a cut, so that only the text's own end is read byte by byte.
  while (p != end) {
    const std::uint8_t* const stop =
        static_cast<std::size_t>(end - p) > kDecodeSlice ? p + kDecodeSlice : end;
    char* o = staging;
    p = decoder.Run(p, stop, end, o, nullptr);
    out.append(staging, static_cast<std::size_t>(o - staging));
  }
  out.append(staging, decoder.Finish(staging));
}

Text DecodeByteSetText(std::string_view byteSetText) {
  Text out;
  DecodeByteSetTextInto(byteSetText, out);
  return out;
}

}  // namespace plimsett
