#include "encodings/flat_code_page.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "core/window_masks.h"  // FirstBytes
#include "encodings/ascii_runs.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

constexpr std::size_t kCodes = 0x10000;

// An entry of either table: the bytes a character or code is written as, in
// the order they are written, and how many there are (0: none). One load
// and one store of a whole entry then write any of them.
struct Entry {
  char bytes[3];
  std::uint8_t count;
};
static_assert(sizeof(Entry) == sizeof(std::uint32_t));

std::uint32_t MakeEntry(const char* bytes, std::size_t count) {
  Entry entry{};
  entry.count = static_cast<std::uint8_t>(count);
  std::memcpy(entry.bytes, bytes, count);
  std::uint32_t word;
  std::memcpy(&word, &entry, sizeof word);
  return word;
}

Entry EntryOf(std::uint32_t word) {
  Entry entry;
  std::memcpy(&entry, &word, sizeof entry);
  return entry;
}

}  // namespace

FlatCodePage::FlatCodePage()
    : utf8_(kCodes, 0),
      forms_(kCodes, 0),
      fromUtf8Blocks_(detail::Avx512FromUtf8Blocks()),
      toUtf8Blocks_(detail::Avx512ToUtf8Blocks()) {}

void FlatCodePage::SetLeadByte(std::uint8_t byte) {
  if (byte < 0x80) throw std::logic_error("a lead byte below 0x80");
  leads_[byte] = true;
}

void FlatCodePage::SetCharacter(std::uint16_t code, char16_t character) {
  // A surrogate is no character; U+FFFF is kNoCharacter.
  if (character >= 0xD800 && character < 0xE000) throw std::logic_error("a surrogate as character");
  char utf8[4];
  utf8_[code] = character == kNoCharacter ? 0 : MakeEntry(utf8, EncodeUtf8(character, utf8));
  if (code < 0x80) CheckAscii();
}

void FlatCodePage::SetForm(char16_t character, std::uint16_t code) {
  // FromUtf8 writes in place of the UTF-8 it reads, which has room for a
  // code of two bytes from U+0080 on only.
  if (character < 0x80 && code != kNoForm && code > 0xFF)
    throw std::logic_error("an ASCII character as two bytes");
  const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  forms_[character] = code == kNoForm ? 0
                      : code > 0xFF   ? MakeEntry(bytes, 2)
                                      : MakeEntry(bytes + 1, 1);
  if (character < 0x80) CheckAscii();
}

std::uint16_t FlatCodePage::FormOf(char16_t character) const {
  const Entry entry = EntryOf(forms_[character]);
  const auto byte = [&](unsigned i) { return static_cast<unsigned char>(entry.bytes[i]); };
  if (entry.count == 0) return kNoForm;
  return static_cast<std::uint16_t>(entry.count == 1 ? byte(0) : byte(0) << 8 | byte(1));
}

char16_t FlatCodePage::CharacterOf(std::uint16_t code) const {
  const Entry entry = EntryOf(utf8_[code]);
  if (entry.count == 0) return kNoCharacter;
  return static_cast<char16_t>(
      DecodeUtf8(reinterpret_cast<const unsigned char*>(entry.bytes), entry.count));
}

void FlatCodePage::CheckAscii() {
  asciiAsItIs_ = true;
  for (char16_t c = 0; c < 0x80; ++c) {
    asciiAsItIs_ = asciiAsItIs_ && CharacterOf(c) == c && FormOf(c) == c;
  }
}

namespace {

// Converts `in` with `step(p, o)`, which writes the character at `p` to `o`,
// moves `o` on and returns the character's length, or 0 to refuse it. Runs
// of ASCII are copied as they are where `ascii` says they stay so, and
// with `starts` (as detail::WalkBlocks takes it) a block of 64 bytes at a
// time.
template <typename Starts, typename Step>
Converted Translate(bool ascii, std::string_view in, char* out, [[maybe_unused]] Starts starts,
                    Step step) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
#if PLIMSETT_BYTE_VECTORS
  if constexpr (!std::is_same_v<Starts, std::nullptr_t>) {
    if (ascii) {
      bool refused = false;
      i = detail::WalkBlocks(p, n, o, refused, starts, step);
      if (refused) return {static_cast<std::size_t>(o - out), i};
    }
  }
#endif
  while (i < n) {
    if (ascii && p[i] < 0x80) {
      const std::size_t run = detail::CopyAsciiRun(p + i, n - i, o);
      i += run;
      o += run;
      continue;
    }
    // The characters up to the next byte that begins a run of ASCII.
    do {
      const std::size_t length = step(p + i, o);
      if (length == 0) return {static_cast<std::size_t>(o - out), i};
      i += length;
    } while (i < n && !(ascii && p[i] < 0x80));
  }
  return {static_cast<std::size_t>(o - out), kNothingRefused};
}

#if PLIMSETT_BYTE_VECTORS
// Translate where ASCII stays as it is, with a vector path `blocks(p, n,
// o)` (see detail::FromUtf8Blocks) taking the blocks it can; each block it
// leaves goes the scalar walk's way, and the vectors take over after it.
template <typename Starts, typename Step, typename Blocks>
Converted WithBlocks(std::string_view in, char* out, Starts starts, Step step, Blocks blocks) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  for (;;) {
    i += blocks(p + i, n - i, o);
    if (n - i < 64 + 16) break;
    bool refused = false;
    i += detail::WalkBlocks(p + i, 64 + 16, o, refused, starts, step);
    if (refused) return {static_cast<std::size_t>(o - out), i};
  }
  const Converted rest = Translate(true, in.substr(i), o, starts, step);
  if (rest.refusedAt != kNothingRefused)
    return {static_cast<std::size_t>(o - out) + rest.written, i + rest.refusedAt};
  return {static_cast<std::size_t>(o - out) + rest.written, kNothingRefused};
}
#endif

}  // namespace

Converted FlatCodePage::ToUtf8(std::string_view bytes, char* out) const {
  return ToUtf8With(toUtf8Blocks_, bytes, out);
}

Converted FlatCodePage::ToUtf8With(detail::ToUtf8Blocks blocks, std::string_view bytes,
                                   char* out) const {
  const std::uint32_t* const utf8 = utf8_.data();
  const auto step = [&](const unsigned char* p, char*& o) {
    const bool lead = leads_[p[0]];
    const Entry entry = EntryOf(utf8[lead ? p[0] << 8 | p[1] : p[0]]);
    if (entry.count == 0) return std::size_t{0};
    std::memcpy(o, entry.bytes, 3);  // the room of three bytes for each byte read
    o += entry.count;
    return std::size_t{lead ? 2u : 1u};
  };
#if PLIMSETT_BYTE_VECTORS
  // The lead bytes as ranges of values, two at the most.
  detail::ByteRanges leads;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    if (!leads_[byte]) continue;
    if (byte == 0x80 || !leads_[byte - 1]) {
      if (leads.count == 2) return Translate(asciiAsItIs_, bytes, out, nullptr, step);
      leads.first[leads.count++] = static_cast<std::uint8_t>(byte);
    }
    leads.last[leads.count - 1] = static_cast<std::uint8_t>(byte);
  }
  // In a run of lead bytes that begins a character every second byte
  // begins one, and the byte after it is its second byte, whatever it is.
  const auto starts = [&](const unsigned char* block, unsigned from) {
    const std::uint64_t after = ~std::uint64_t{0} << from;
    const std::uint64_t firsts =
        plimsett::detail::FirstBytes(detail::BytesIn(block, leads) & after);
    return detail::HighBytes<false>(block) & after & ~(firsts << 1);
  };
  if (blocks == nullptr || !asciiAsItIs_) return Translate(asciiAsItIs_, bytes, out, starts, step);
  return WithBlocks(bytes, out, starts, step, [&](const unsigned char* p, std::size_t n, char*& o) {
    return blocks(p, n, utf8, leads, o);
  });
#else
  static_cast<void>(blocks);
  return Translate(asciiAsItIs_, bytes, out, nullptr, step);
#endif
}

Converted FlatCodePage::FromUtf8(std::string_view text, char* out) const {
  return FromUtf8With(fromUtf8Blocks_, text, out);
}

Converted FlatCodePage::FromUtf8With(detail::FromUtf8Blocks blocks, std::string_view text,
                                     char* out) const {
  const std::uint32_t* const forms = forms_.data();
  const auto step = [&](const unsigned char* p, char*& o) {
    std::size_t length;
    unsigned character;
    if (p[0] < 0x80) {
      length = 1;
      character = p[0];
    } else if (p[0] < 0xE0) {
      length = 2;
      character = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    } else if (p[0] < 0xF0) {
      length = 3;
      character = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    } else {
      return std::size_t{0};  // past U+FFFF
    }
    const Entry entry = EntryOf(forms[character]);
    if (entry.count == 0) return std::size_t{0};
    // A code is never longer than the UTF-8 it replaces (SetForm).
    if (length == 1) {
      *o = entry.bytes[0];
    } else {
      std::memcpy(o, entry.bytes, 2);
    }
    o += entry.count;
    return length;
  };
#if PLIMSETT_BYTE_VECTORS
  // Continuation bytes begin nothing.
  const auto starts = [](const unsigned char* block, unsigned from) {
    return detail::HighBytes<true>(block) & ~std::uint64_t{0} << from;
  };
#if defined(__wasm_simd128__)
  // In the web page's module the walk by blocks made an encode slower
  // (bench/page-module-speed.js), where it made a decode's way back faster.
  if (blocks == nullptr) return Translate(asciiAsItIs_, text, out, nullptr, step);
#endif
  if (blocks == nullptr || !asciiAsItIs_) return Translate(asciiAsItIs_, text, out, starts, step);
  return WithBlocks(text, out, starts, step, [&](const unsigned char* p, std::size_t n, char*& o) {
    return blocks(p, n, forms, o);
  });
#else
  static_cast<void>(blocks);
  return Translate(asciiAsItIs_, text, out, nullptr, step);
#endif
}

}  // namespace plimsett::encodings
