// The portable writers: one table load and one fixed-size store per byte.
#include "core/form_writers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/byte_sums.h"
#include "core/form_spellings.h"
#include "core/numbers_by_table.h"

namespace plimsett::detail {

namespace {

// The text of each byte with its separator, in memory order whatever the
// machine's byte order, in an entry of `Entry`'s size: its first bytes.
template <typename Entry>
constexpr std::array<Entry, 256> MakeTable(Form form) {
  std::array<Entry, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const FormSpelling spelling = SpellingOf(form, static_cast<std::uint8_t>(b));
    std::array<char, sizeof(Entry)> text{};
    for (std::size_t i = 0; i < spelling.length && i < text.size(); ++i) text[i] = spelling.text[i];
    table[b] = std::bit_cast<Entry>(text);
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kHex = MakeTable<std::uint32_t>(Form::kHex);
constexpr std::array<std::uint64_t, 256> k0x = MakeTable<std::uint64_t>(Form::k0x);
constexpr std::array<std::uint32_t, 256> kEscape = MakeTable<std::uint32_t>(Form::kEscape);

// A byte of a fixed width: its entry stored whole, and the padding past
// its text (never more than a text's width) overwritten by the next one;
// the last is stored exactly.
template <std::size_t kWidth, typename Entry>
char* WriteFixed(const std::array<Entry, 256>& table, const std::uint8_t* in,
                 const std::uint8_t* end, char* out) {
  static_assert(sizeof(Entry) - kWidth <= kWidth);
  if (in == end) return out;
  const std::uint8_t* const last = end - 1;
  for (; in != last; ++in, out += kWidth) {
    const Entry entry = table[*in];
    std::memcpy(out, &entry, sizeof entry);
  }
  const Entry entry = table[*last];
  std::memcpy(out, &entry, kWidth);
  return out + kWidth;
}

char* WriteHexPortable(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixed<3>(kHex, in, end, out);
}

char* Write0xPortable(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixed<6>(k0x, in, end, out);
}

char* WriteEscapePortable(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixed<4>(kEscape, in, end, out);
}

// Signed numbers have lengths of their own, ",1" to ",-128": an entry holds
// the text in its low bytes and the length in its top byte.
constexpr std::array<std::uint64_t, 256> kSigned = [] {
  std::array<std::uint64_t, 256> table = MakeTable<std::uint64_t>(Form::kSigned);
  for (unsigned b = 0; b < 256; ++b) {
    table[b] |= std::uint64_t{SpellingOf(Form::kSigned, static_cast<std::uint8_t>(b)).length} << 56;
  }
  return table;
}();

std::size_t LengthOf(std::uint64_t entry) { return static_cast<std::size_t>(entry >> 56); }

// A padded store runs up to six bytes past its text (",1" in eight), which
// the next three texts, of two bytes at least, cover: the last three are
// stored exactly.
char* WriteSignedPortable(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  in = PutFourARound(
      kSigned, in, end - std::min<std::ptrdiff_t>(end - in, 3), out,
      [](char* at, std::uint64_t entry) { std::memcpy(at, &entry, 8); },
      [](std::uint64_t entry) { return LengthOf(entry); });
  for (; end - in > 3; ++in) {
    const std::uint64_t entry = kSigned[*in];
    std::memcpy(out, &entry, 8);
    out += LengthOf(entry);
  }
  for (; in != end; ++in) {
    const auto text = std::bit_cast<std::array<char, 8>>(kSigned[*in]);
    const std::size_t length = LengthOf(kSigned[*in]);
    std::memcpy(out, text.data(), length);
    out += length;
  }
  return out;
}

// Characters beyond the first of each signed number, the comma left out:
// seen as a signed byte s, (s > 9) + (s > 99) from 0 up, and below it the
// minus and (s < -9) + (s < -99). A signed comparison is one instruction.
std::size_t SignedExtraCharacters(const std::uint8_t* p, std::size_t n) {
  using SignedVector = std::int8_t __attribute__((vector_size(16)));
  return SumOverBytes<3>(
      p, n,
      [](const ByteVector& x, ByteVector& lanes) {
        const auto s = reinterpret_cast<SignedVector>(x);
        lanes -= reinterpret_cast<ByteVector>((s > 9) + (s > 99) + (s < 0) + (s < -9) + (s < -99));
      },
      [](std::uint8_t b) {
        return std::size_t{SpellingOf(Form::kSigned, b).length} - 2;  // less ',' and a digit
      });
}

}  // namespace

FormWriter PortableFormWriter(Form form) {
  static constexpr std::array<FormWriter, kFormCount> kWriters = {
      nullptr, WriteSignedPortable, WriteHexPortable, Write0xPortable, WriteEscapePortable};
  return kWriters[static_cast<std::size_t>(form)];
}

FormWriter FastestFormWriter(Form form) {
  // Chosen once: the processor does not change under a running program.
  static const std::array<FormWriter, kFormCount> kFastest =
      FirstOfEachForm<FormWriter>({Avx512FormWriter, Avx2FormWriter, PortableFormWriter});
  return kFastest[static_cast<std::size_t>(form)];
}

char* WriteFirstInForm(Form form, std::uint8_t b, char* out) {
  const FormSpelling spelling = SpellingOf(form, b);
  const std::size_t length = spelling.length - spelling.separator;
  std::memcpy(out, spelling.text.data() + spelling.separator, length);
  return out + length;
}

std::size_t MostPerByte(Form form) { return SpellingOf(form, 0x80).length; }

std::size_t LengthInForm(Form form, const std::uint8_t* p, std::size_t n, std::size_t limit) {
  if (n == 0) return 0;
  if (form == Form::kSigned) return EncodedSize(n, SignedExtraCharacters(p, n), limit);
  // Every byte takes the same width; the first leaves out its separator.
  const FormSpelling spelling = SpellingOf(form, 0);
  return ResultSize(n - 1, spelling.length, spelling.length - spelling.separator, 0, limit);
}

}  // namespace plimsett::detail
