// The web page's module: the conversions of the window's two buttons, with
// a code page chosen by the page, fed in chunks by the page's worker.
//
// Encoding: text (UTF-8) -> the code page's bytes -> byte-set text.
// Decoding: byte-set text (UTF-8) -> the code page's bytes -> the core's
// decoder -> bytes -> text (UTF-8); the pieces the decoder does not take as
// exactly one byte are noted too.
// A file saved in the code page is taken as its bytes, without the first
// step; and a text is read from, or written to, the code page's bytes.
//
// Unlike bytesettext --code-page, nothing stops a conversion: what the code
// page cannot carry is converted as Windows' fields show it and noted, so
// that the page can say what and where. A character without a form becomes
// `?` (63); bytes that are no character become U+FFFD; bytes that are no
// UTF-8 become `?` too; a zero (no text holds one) is left out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wasm_simd128.h>

#include "core/byte_set_text.h"
#include "core/piece_faults.h"
#include "encodings/ascii_runs.h"
#include "encodings/code_page.h"
#include "encodings/gb18030.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

#define PLIMSETT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace plimsett::web {
namespace {

using encodings::Converted;
using encodings::Gb18030;
using encodings::kNothingRefused;
using encodings::SystemCodePage;

// The code page chosen: the system's tables, GB18030's own, or neither
// (UTF-8).
struct Page {
  SystemCodePage* system = nullptr;
  const Gb18030* gb18030 = nullptr;

  bool AsciiAsItIs() const { return system == nullptr || system->AsciiAsItIs(); }
  // Most bytes a text of `n` bytes of UTF-8 takes in the code page.
  std::size_t MaxBytes(std::size_t n) const { return gb18030 ? Gb18030::MaxFromUtf8(n) : n; }
};

// Laid out for the page's script, which reads them from memory.
struct Note {
  enum Kind : std::uint32_t {
    kNoForm = 1,
    kNotUtf8 = 2,
    kNoCharacter = 3,
    kZero = 4,
    // A lone UTF-16 surrogate of a field's text, which no code page
    // carries (see ToCodePage::TakeLoneSurrogates); written `?`.
    kLoneSurrogate = 9,
  };
  // A piece of a byte-set text not read as exactly one byte is of the kind
  // kPieces + its PieceFault::Kind (5 to 8).
  static constexpr std::uint32_t kPieces = 4;
  std::uint32_t kind;
  std::uint32_t value;     // kNoForm, kLoneSurrogate: the character; a piece: what it reads
                           // as; else the bytes, first byte highest
  std::uint32_t length;    // of the bytes; a piece: 1 where its text is only its start
  std::uint32_t text = 0;  // a piece: its text's number among the texts, from 1
  double position;         // kNoForm, kZero, kLoneSurrogate, a piece: the character's number
                           // from 1; else the byte offset from 0
};
static_assert(sizeof(Note) == 24);

class Notes {
 public:
  static constexpr std::size_t kKept = 100;

  void Add(Note note) {
    ++count_;
    if (kept_.size() < kKept) kept_.push_back(note);
  }
  // A piece, with its text (UTF-8).
  void AddPiece(Note note, std::string text) {
    ++pieces_;
    if (kept_.size() < kKept) {
      texts_.push_back(std::move(text));
      note.text = static_cast<std::uint32_t>(texts_.size());
    }
    Add(note);
  }
  // Pieces that were counted but not kept.
  void CountPieces(std::uint64_t n) {
    pieces_ += n;
    count_ += n;
  }
  double count() const { return static_cast<double>(count_); }
  double pieces() const { return static_cast<double>(pieces_); }
  const std::vector<Note>& kept() const { return kept_; }
  const std::string& text(std::size_t number) const { return texts_[number - 1]; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t pieces_ = 0;
  std::vector<Note> kept_;
  std::vector<std::string> texts_;
};

std::uint32_t Packed(std::string_view bytes) {
  std::uint32_t value = 0;
  for (const char byte : bytes.substr(0, 4)) value = value << 8 | static_cast<unsigned char>(byte);
  return value;
}

std::size_t CountCharacters(std::string_view utf8) { return encodings::CountUtf8Characters(utf8); }

// UTF-8 -> the code page's bytes, as a field of the window gives its text:
// `?` for a character without a form or bytes that are no UTF-8, and no
// zero.
class ToCodePage {
 public:
  ToCodePage(Page page, Notes& notes) : page_(page), notes_(notes) {}

  // A field can hold a lone surrogate, which no code page carries, UTF-8
  // included: the worker writes it as its three bytes (ED A0-BF 80-BF),
  // and each is then noted as the lone surrogate it is, not as bytes that
  // are no UTF-8.
  void TakeLoneSurrogates() { loneSurrogates_ = true; }

  // Leaves out `n` bytes at the start (a byte-order mark).
  void Skip(std::size_t n) { offset_ += n; }

  // Converts what it can of `in` to `out` (room for MaxBytes(in.size())) and
  // returns {bytes written, bytes of `in` used}: a sequence cut off at the
  // end is left for the next chunk unless `last`.
  std::pair<std::size_t, std::size_t> Convert(std::string_view in, bool last, char* out) {
    char* o = out;
    std::size_t used = 0;
    while (used < in.size()) {
      used += Plain(in.substr(used), o);
      if (used == in.size()) break;
      const std::string_view rest = in.substr(used);
      const encodings::Utf8Scan scan = encodings::ScanUtf8(rest);
      o = Whole(rest.substr(0, scan.valid), o);
      used += scan.valid;
      if (scan.stop == encodings::Utf8Scan::Stop::kEnd) break;
      const bool cutOff = scan.stop == encodings::Utf8Scan::Stop::kIncomplete;
      if (cutOff && !last) break;
      if (const char32_t surrogate = LoneSurrogate(rest.substr(scan.valid))) {
        ++characters_;
        notes_.Add({Note::kLoneSurrogate, static_cast<std::uint32_t>(surrogate), 1, 0,
                    static_cast<double>(characters_)});
        *o++ = '?';
        used += 3;
        continue;
      }
      const std::size_t length = cutOff ? rest.size() - scan.valid : scan.length;
      notes_.Add({Note::kNotUtf8, Packed(rest.substr(scan.valid, length)),
                  static_cast<std::uint32_t>(length), 0, static_cast<double>(offset_ + used)});
      *o++ = '?';
      ++characters_;
      used += length;
    }
    offset_ += used;
    return {static_cast<std::size_t>(o - out), used};
  }

  // Whether all of `in` is plain ASCII (see PlainPrefix), which converts to
  // itself; if so it is taken as converted, without a copy.
  bool TakeAllPlain(std::string_view in) {
    if (PlainPrefix(in) != in.size()) return false;
    characters_ += in.size();
    offset_ += in.size();
    return true;
  }

 private:
  // The length of the ASCII with no zero at the start of `text`, where the
  // code page keeps ASCII as it is, else 0. Each of the UTF-8 check, the
  // search for zeros, the conversion and the count of characters would
  // take it as it is, so one pass over it does for all four (a byte-set
  // text is all such ASCII).
  std::size_t PlainPrefix(std::string_view text) const {
    if (!page_.AsciiAsItIs()) return 0;
    return encodings::detail::PlainAsciiPrefix(reinterpret_cast<const unsigned char*>(text.data()),
                                               text.size());
  }

  // The lone surrogate written at the start of `bytes`, or 0.
  char32_t LoneSurrogate(std::string_view bytes) const {
    if (!loneSurrogates_ || bytes.size() < 3) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (byte(0) != 0xED || byte(1) < 0xA0 || byte(1) > 0xBF || (byte(2) & 0xC0) != 0x80) return 0;
    return 0xD000 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  }

  // Copies the plain ASCII at the start of `text`; returns its length.
  std::size_t Plain(std::string_view text, char*& o) {
    const std::size_t plain = PlainPrefix(text);
    std::memcpy(o, text.data(), plain);
    o += plain;
    characters_ += plain;
    return plain;
  }

  // Whole, well-formed characters; a zero is left out.
  char* Whole(std::string_view text, char* o) {
    for (;;) {
      const std::size_t zero = text.find('\0');
      o = Characters(text.substr(0, zero), o);
      if (zero == std::string_view::npos) return o;
      ++characters_;
      notes_.Add({Note::kZero, 0, 1, 0, static_cast<double>(characters_)});
      text.remove_prefix(zero + 1);
    }
  }

  char* Characters(std::string_view text, char* o) {
    if (page_.gb18030) {  // every character has a form
      characters_ += CountCharacters(text);
      return o + page_.gb18030->FromUtf8(text, o);
    }
    if (page_.system == nullptr) {  // UTF-8 is its own form
      std::memcpy(o, text.data(), text.size());
      characters_ += CountCharacters(text);
      return o + text.size();
    }
    SystemCodePage* const system = page_.system;
    while (!text.empty()) {
      const Converted converted = system->FromUtf8(text, o);
      if (converted.refusedAt == kNothingRefused) {
        characters_ += CountCharacters(text);
        return o + converted.written;
      }
      // What comes before the refused character is converted again alone
      // (a refusal leaves what was written undefined), then `?` for it.
      const std::string_view clean = text.substr(0, converted.refusedAt);
      o += system->FromUtf8(clean, o).written;
      characters_ += CountCharacters(clean) + 1;
      const std::string_view refused = text.substr(clean.size());
      notes_.Add({Note::kNoForm, static_cast<std::uint32_t>(encodings::FirstCharacter(refused)), 0,
                  0, static_cast<double>(characters_)});
      *o++ = '?';
      text = refused.substr(encodings::Utf8Length(static_cast<unsigned char>(refused[0])));
    }
    return o;
  }

  Page page_;
  Notes& notes_;
  bool loneSurrogates_ = false;
  std::uint64_t offset_ = 0;      // bytes used so far
  std::uint64_t characters_ = 0;  // characters read so far
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The code page's bytes -> UTF-8, as a field of the window shows them: a
// byte, or a lead byte with the byte after it, that is no character becomes
// U+FFFD. A lead byte followed by a byte below 80 that together are no
// character is replaced alone, so that the character after it survives.
// In GB18030 so is the lead byte of a four-byte code broken off, and the
// bytes after it are read again, as browsers do; a whole four-byte code
// without a character is replaced whole.
class FromCodePage {
 public:
  FromCodePage(Page page, Notes& notes)
      : page_(page.system), gb18030_(page.gb18030), notes_(notes) {}

  // Writes the UTF-8 of `in` to `out` (room for 3 * in.size() + 4 bytes)
  // and returns its length. A character cut off at the end waits for the
  // next chunk unless `last`.
  std::size_t Convert(std::string_view in, bool last, char* out) {
    char* o = out;
    std::uint64_t offset = offset_ - carried_;  // of the first carried byte, or of in[0]
    offset_ += in.size();
    if (gb18030_ != nullptr) return Gb18030Text(in, offset, last, out);
    if (page_ == nullptr) return Utf8(in, last, out);
    if (carried_ > 0 && !in.empty()) {
      const char unit[2] = {carry_[0], in[0]};
      const std::size_t used = Units(std::string_view(unit, 2), offset, o);
      carried_ = 0;
      in.remove_prefix(used - 1);  // the lead byte alone leaves in[0] to the rest
      offset += used;
    }
    // Lead bytes at the end: after the last byte that is no lead byte every
    // lead byte takes the byte after it, so an odd run leaves the last one
    // waiting for its second byte.
    std::size_t leads = 0;
    while (leads < in.size() &&
           page_->IsLeadByte(static_cast<unsigned char>(in[in.size() - 1 - leads]))) {
      ++leads;
    }
    if (leads % 2 == 1 && !last) {
      carry_[0] = in.back();
      carried_ = 1;
      in.remove_suffix(1);
    }
    if (carried_ > 0 && last) {  // a lead byte at the very end
      o = Replace(std::string_view(carry_, 1), offset, o);
      carried_ = 0;
    }
    Units(in, offset, o);
    return static_cast<std::size_t>(o - out);
  }

 private:
  // Converts whole characters but maybe a lone lead byte at the end;
  // advances `o` and returns the bytes used.
  std::size_t Units(std::string_view in, std::uint64_t offset, char*& o) {
    // Units are taken from the front, so whether the last byte is a lead
    // byte on its own is the same for every rest of `in`.
    const bool loneLead = !in.empty() && LeadsAtEnd(in) % 2 == 1;
    std::size_t used = 0;
    while (used < in.size()) {
      std::string_view rest = in.substr(used);
      if (loneLead) rest.remove_suffix(1);
      const Converted converted = page_->ToUtf8(rest, o);
      if (converted.refusedAt == kNothingRefused) {
        o += converted.written;
        used += rest.size();
        if (loneLead) {
          o = Replace(in.substr(used, 1), offset + used, o);
          ++used;
        }
        break;
      }
      o += page_->ToUtf8(rest.substr(0, converted.refusedAt), o).written;
      used += converted.refusedAt;
      const std::string_view unit = in.substr(used);
      const bool pair = page_->IsLeadByte(static_cast<unsigned char>(unit[0])) && unit.size() > 1 &&
                        static_cast<unsigned char>(unit[1]) >= 0x80;
      o = Replace(unit.substr(0, pair ? 2 : 1), offset + used, o);
      used += pair ? 2 : 1;
    }
    return used;
  }

  std::size_t LeadsAtEnd(std::string_view bytes) const {
    std::size_t leads = 0;
    while (leads < bytes.size() &&
           page_->IsLeadByte(static_cast<unsigned char>(bytes[bytes.size() - 1 - leads]))) {
      ++leads;
    }
    return leads;
  }

  char* Replace(std::string_view bytes, std::uint64_t offset, char* o) {
    notes_.Add({Note::kNoCharacter, Packed(bytes), static_cast<std::uint32_t>(bytes.size()), 0,
                static_cast<double>(offset)});
    std::memcpy(o, kReplacement, 3);
    return o + 3;
  }

  // GB18030: a character cut off at the end of the chunk before, carried,
  // is completed from the first bytes of `in`. `offset` is that of the
  // first carried byte.
  std::size_t Gb18030Text(std::string_view in, std::uint64_t offset, bool last, char* out) {
    char* o = out;
    if (carried_ > 0) {
      char unit[8];
      const std::size_t more = std::min(in.size(), std::size_t{4});
      std::memcpy(unit, carry_, carried_);
      std::memcpy(unit + carried_, in.data(), more);
      const std::size_t joined = carried_ + more;
      const std::size_t used = Gb18030Units(std::string_view(unit, joined), offset,
                                            last && more == in.size(), carried_, o);
      if (used < carried_) {  // still cut off: `in` is too short
        std::memmove(carry_, unit + used, joined - used);
        carried_ = joined - used;
        return static_cast<std::size_t>(o - out);
      }
      in.remove_prefix(used - carried_);
      offset += used;
      carried_ = 0;
    }
    const std::size_t used = Gb18030Units(in, offset, last, in.size(), o);
    carried_ = in.size() - used;  // at most three bytes
    std::memcpy(carry_, in.data() + used, carried_);
    return static_cast<std::size_t>(o - out);
  }

  // Converts the characters of `in` that begin before `until`, replacing
  // what is no character; a character cut off at the end is left unless
  // `last`. Advances `o`; returns the bytes used.
  std::size_t Gb18030Units(std::string_view in, std::uint64_t offset, bool last, std::size_t until,
                           char*& o) {
    std::size_t used = 0;
    while (used < until && used < in.size()) {
      // A unit carried over is short: decoded where there is room.
      char text[Gb18030::MaxToUtf8(8)];
      const bool small = in.size() - used <= 8;
      const Gb18030::Decoded decoded = gb18030_->ToUtf8(in.substr(used), small ? text : o);
      if (small) std::memcpy(o, text, decoded.written);
      o += decoded.written;
      used += decoded.read;
      if (decoded.refused == 0) {
        if (used == in.size() || !last) break;
        o = Replace(in.substr(used), offset + used, o);  // cut off by the very end
        used = in.size();
        break;
      }
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[used + i]); };
      std::size_t length = 1;
      if (decoded.refused == 2 && byte(1) >= 0x80) length = 2;
      if (decoded.refused == 4 && byte(3) >= 0x30 && byte(3) <= 0x39) length = 4;
      o = Replace(in.substr(used, length), offset + used, o);
      used += length;
    }
    return used;
  }

  // UTF-8 itself: checked, and what is no UTF-8 replaced.
  std::size_t Utf8(std::string_view in, bool last, char* out) {
    std::string joined(carry_, carried_);
    joined.append(in);
    std::uint64_t offset = offset_ - joined.size();
    carried_ = 0;
    char* o = out;
    std::string_view rest = joined;
    while (!rest.empty()) {
      const encodings::Utf8Scan scan = encodings::ScanUtf8(rest);
      std::memcpy(o, rest.data(), scan.valid);
      o += scan.valid;
      offset += scan.valid;
      rest.remove_prefix(scan.valid);
      if (scan.stop == encodings::Utf8Scan::Stop::kEnd) break;
      const bool cutOff = scan.stop == encodings::Utf8Scan::Stop::kIncomplete;
      if (cutOff && !last) {
        std::memcpy(carry_, rest.data(), rest.size());
        carried_ = rest.size();
        break;
      }
      const std::size_t length = cutOff ? rest.size() : scan.length;
      o = Replace(rest.substr(0, length), offset, o);
      offset += length;
      rest.remove_prefix(length);
    }
    return static_cast<std::size_t>(o - out);
  }

  SystemCodePage* page_;
  const Gb18030* gb18030_;
  Notes& notes_;
  std::uint64_t offset_ = 0;  // bytes fed so far
  char carry_[4] = {};
  std::size_t carried_ = 0;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Room for bytes, not cleared when it is made: a conversion writes every
// byte it keeps, and clearing the room of a new conversion's buffers (tens
// of megabytes) took a twentieth of a decode.
class Room {
 public:
  // At least `n` bytes, of which the first `kept` are those there before.
  char* Make(std::size_t n, std::size_t kept = 0) {
    if (n > capacity_) {
      auto grown = std::make_unique_for_overwrite<char[]>(n);
      if (kept != 0) std::memcpy(grown.get(), bytes_.get(), kept);
      bytes_ = std::move(grown);
      capacity_ = n;
    }
    return bytes_.get();
  }
  char* data() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
};

// The page's choice "blanks, line breaks, ， and ; separate numbers too":
// each such character of the UTF-8 in [data, data + size) becomes one
// comma, so that every position in characters stays where it was. A
// sequence cut off at the end is left as it is. Returns the new size.
std::size_t CommaForEverySeparator(char* data, std::size_t size) {
  // ， ； 、 and the ideographic space.
  static constexpr std::string_view kWide[] = {"\xEF\xBC\x8C", "\xEF\xBC\x9B", "\xE3\x80\x81",
                                               "\xE3\x80\x80"};
  std::size_t to = 0;
  for (std::size_t from = 0; from < size;) {
    const char c = data[from];
    if (c == ' ' || (c >= '\t' && c <= '\r') || c == ';') {
      data[to++] = ',';
      ++from;
      continue;
    }
    const std::string_view rest(data + from, size - from);
    const auto wide = c != '\xEF' && c != '\xE3'
                          ? std::end(kWide)
                          : std::find_if(std::begin(kWide), std::end(kWide),
                                         [&](std::string_view w) { return rest.starts_with(w); });
    if (wide != std::end(kWide)) {
      data[to++] = ',';
      from += wide->size();
    } else {
      data[to++] = c;
      ++from;
    }
  }
  return to;
}

// A text's line breaks as a field holds them: a field's own text has only
// LF, written CR LF where the user chose that; a paste is taken as the
// clipboard holds it, so its CR LF and lone CR are line breaks too, each
// made one, as a field would make it. Done on the text's UTF-8 chunk by
// chunk, where the worker's chunks may cut a CR LF.
class LineBreaks {
 public:
  LineBreaks(bool asPasted, bool crLf) : asPasted_(asPasted), crLf_(crLf) {}

  bool active() const { return asPasted_ || crLf_; }

  // Rewrites the line breaks of the text in room[from, size); returns the
  // text's new size.
  std::size_t Rewrite(Room& room, std::size_t from, std::size_t size) {
    if (from == size) return size;
    char* const text = room.data();
    if (lfTaken_) {  // the CR before it ended the last chunk and was written as the line break
      lfTaken_ = false;
      if (text[from] == '\n') {
        std::memmove(text + from, text + from + 1, size - from - 1);
        if (--size == from) return size;
      }
    }
    char* const begin = text + from;
    char* const end = text + size;
    if (!crLf_) {  // never longer: rewritten where it lies
      return static_cast<std::size_t>(Write(begin, end, begin) - text);
    }
    if (AllCrLf(begin, end)) return size;
    scratch_.resize(2 * static_cast<std::size_t>(end - begin));
    const std::size_t written =
        static_cast<std::size_t>(Write(begin, end, scratch_.data()) - scratch_.data());
    std::memcpy(room.Make(from + written, from) + from, scratch_.data(), written);
    return from + written;
  }

 private:
  static unsigned Matches(v128_t block, char c) {
    return wasm_i8x16_bitmask(wasm_i8x16_eq(block, wasm_i8x16_splat(c)));
  }

  // Whether [begin, end) is already as written with the choice of CR LF:
  // a paste whose every line break is CR LF, as most from Windows are.
  // Then every LF comes just after a CR, and every CR just before an LF.
  bool AllCrLf(const char* begin, const char* end) const {
    if (!asPasted_) {  // a field's LF always grows
      return std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)) == nullptr;
    }
    unsigned crBefore = 0;  // the byte before is a CR
    const char* p = begin;
    for (; end - p >= 16; p += 16) {
      const v128_t block = wasm_v128_load(p);
      const unsigned crs = Matches(block, '\r');
      if (Matches(block, '\n') != ((crs << 1 | crBefore) & 0xFFFF)) return false;
      crBefore = crs >> 15;
    }
    for (; p < end; ++p) {
      if ((*p == '\n') != (crBefore != 0)) return false;
      crBefore = *p == '\r' ? 1 : 0;
    }
    return crBefore == 0;
  }

  // Copies [p, end) to `o` up to the first byte of a line break that
  // changes; returns where that is, or `end`. Blocks of 16 bytes are stored
  // whole: `o` has room for them wherever [p, end) does (at most twice as
  // much is written). Rewritten where it lies (without the choice of CR
  // LF), `o` is `p` or before, and a store must not reach what is still to
  // be read.
  const char* CopyToBreak(const char* p, const char* end, char*& o) const {
    for (; end - p >= 16; p += 16, o += 16) {
      const v128_t block = wasm_v128_load(p);
      const unsigned breaks =
          (asPasted_ ? Matches(block, '\r') : 0) | (crLf_ ? Matches(block, '\n') : 0);
      if (breaks == 0) {
        wasm_v128_store(o, block);
        continue;
      }
      const int before = __builtin_ctz(breaks);
      if (crLf_ || p - o >= 16 - before) {
        wasm_v128_store(o, block);
      } else {
        std::memmove(o, p, static_cast<std::size_t>(before));
      }
      o += before;
      return p + before;
    }
    for (; p < end; ++p) {
      if ((asPasted_ && *p == '\r') || (crLf_ && *p == '\n')) return p;
      *o++ = *p;
    }
    return end;
  }

  // Writes [p, end) with its line breaks rewritten to `o`, which may be
  // `p` where nothing grows; returns the end of what it wrote.
  char* Write(const char* p, const char* end, char* o) {
    // Without the choice of CR LF an LF stays as it is, and of a field's
    // own text so does a CR: CopyToBreak stops at neither.
    for (;;) {
      p = CopyToBreak(p, end, o);
      if (p == end) return o;
      if (*p++ == '\r') {
        if (p == end) {
          lfTaken_ = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
      if (crLf_) *o++ = '\r';
      *o++ = '\n';
    }
  }

  bool asPasted_;
  bool crLf_;
  bool lfTaken_ = false;  // the text so far ended in a CR: an LF next is of its line break
  std::vector<char> scratch_;
};

// One conversion, chunk by chunk.
class Job {
 public:
  enum Mode : int {
    kEncode = 0,  // text -> byte-set text
    kDecode = 1,  // byte-set text -> text
    kRead = 2,    // the code page's bytes -> text: a file saved in the code page
    kWrite = 3,   // text -> the code page's bytes: a text saved in the code page
  };
  enum Flags : unsigned {
    kSkipByteOrderMark = 1,  // a UTF-8 byte-order mark at the start is no text
    kCodePageInput = 2,      // the input is the code page's bytes already, not UTF-8
    kMoreSeparators = 4,     // decoding: blanks, line breaks, ， and ; separate numbers too
    kPastedLineBreaks = 8,   // the text is as pasted: its CR LF and lone CR are line breaks too
    kCrLf = 16,              // the text's line breaks are written CR LF, not LF
    kLoneSurrogates = 32,    // a lone surrogate comes as its three bytes (see ToCodePage)
  };

  Job(int mode, unsigned number, unsigned flags)
      : mode_(mode),
        system_(number == encodings::kUtf8CodePage || number == encodings::kGb18030CodePage
                    ? nullptr
                    : std::make_unique<SystemCodePage>(number)),
        page_{system_.get(), number == encodings::kGb18030CodePage ? &Gb18030::Get() : nullptr},
        toCodePage_(page_, notes_),
        fromCodePage_(page_, notes_),
        skipByteOrderMark_((flags & kSkipByteOrderMark) != 0 && (flags & kCodePageInput) == 0),
        codePageInput_((flags & kCodePageInput) != 0),
        moreSeparators_((flags & kMoreSeparators) != 0 && (flags & kCodePageInput) == 0),
        lineBreaks_((flags & kCodePageInput) == 0 && (flags & kPastedLineBreaks) != 0,
                    (flags & kCodePageInput) == 0 && (flags & kCrLf) != 0) {
    // Positions of pieces are counted in the code page's characters.
    for (unsigned b = 0; b < 256; ++b) {
      characterLengths_[b] = static_cast<std::uint8_t>(encodings::CharacterLength(
          system_.get(), page_.gb18030 != nullptr, static_cast<unsigned char>(b)));
    }
    pieces_.CountCharacters(characterLengths_, page_.gb18030 != nullptr);
    if ((flags & kLoneSurrogates) != 0) toCodePage_.TakeLoneSurrogates();
  }

  // Room for the next `n` bytes of input, after what the last chunk left.
  char* Input(std::size_t n) { return input_.Make(carried_ + n, carried_) + carried_; }

  // Converts the `n` bytes written to Input(n); returns the length of the
  // output.
  std::size_t Feed(std::size_t n, bool last) {
    std::size_t size = carried_ + n;
    if (lineBreaks_.active()) size = lineBreaks_.Rewrite(input_, carried_, size);
    if (moreSeparators_) size = CommaForEverySeparator(input_.data(), size);
    std::string_view in(input_.data(), size);
    if (skipByteOrderMark_ && (in.size() >= 3 || last)) {
      skipByteOrderMark_ = false;
      if (in.starts_with(kByteOrderMark)) {
        in.remove_prefix(3);
        toCodePage_.Skip(3);
      }
    }
    std::string_view bytes;
    std::size_t used = 0;
    if (codePageInput_) {
      bytes = WithoutZeros(in);
      used = in.size();
    } else if (skipByteOrderMark_) {
      // not yet three bytes to tell
    } else if (mode_ == kDecode && toCodePage_.TakeAllPlain(in)) {
      bytes = in;  // a byte-set text, read where it lies
      used = in.size();
    } else {
      bytes_.resize(page_.MaxBytes(in.size()));
      const auto [length, converted] = toCodePage_.Convert(in, last, bytes_.data());
      bytes = std::string_view(bytes_.data(), length);
      used = converted;
    }
    std::size_t written = 0;
    switch (mode_) {
      case kEncode:
        bytesCounted_ += bytes.size();
        written = encoder_.Encode(bytes, output_.Make(ByteSetTextEncoder::MaxOutput(bytes.size())));
        break;
      case kDecode: {
        char* const decoded = decoded_.Make(ByteSetTextDecoder::MaxOutput(bytes.size()) +
                                            ByteSetTextDecoder::kMaxFinishOutput);
        ByteSetTextDecoder::Sound sound;
        std::size_t count = decoder_.Decode(bytes, decoded, sound);
        if (last) count += decoder_.Finish(decoded + count);
        FindPieces(bytes, sound, last);
        bytesCounted_ += count;
        written = Text(std::string_view(decoded, count), last);
        break;
      }
      case kRead:
        bytesCounted_ += bytes.size();
        written = Text(bytes, last);
        break;
      case kWrite:
      default:
        bytesCounted_ += bytes.size();
        if (!bytes.empty()) std::memcpy(output_.Make(bytes.size()), bytes.data(), bytes.size());
        written = bytes.size();
        break;
    }
    // What was not used goes to the start, for the next chunk.
    const std::size_t start = static_cast<std::size_t>(in.data() - input_.data()) + used;
    carried_ = size - start;
    if (carried_ != 0) std::memmove(input_.data(), input_.data() + start, carried_);
    return written;
  }

  const char* Output() const { return output_.data(); }
  Notes& notes() { return notes_; }
  // The bytes in the code page: of the text encoded, or decoded.
  double bytes() const { return static_cast<double>(bytesCounted_); }
  // The characters of the text decoded or read.
  double characters() const { return static_cast<double>(characters_); }

 private:
  // The code page's bytes -> the output, as UTF-8.
  std::size_t Text(std::string_view bytes, bool last) {
    char* const out = output_.Make(3 * bytes.size() + 8);
    const std::size_t written = fromCodePage_.Convert(bytes, last, out);
    characters_ += CountCharacters(std::string_view(out, written));
    return written;
  }

  // The code page's bytes as a text holds them: a zero is left out, and
  // noted with its position (in bytes, from 1).
  std::string_view WithoutZeros(std::string_view in) {
    if (in.find('\0') == std::string_view::npos) {
      fedRaw_ += in.size();
      return in;
    }
    bytes_.clear();
    for (const char byte : in) {
      ++fedRaw_;
      if (byte != '\0') {
        bytes_.push_back(byte);
      } else {
        notes_.Add({Note::kZero, 0, 1, 0, static_cast<double>(fedRaw_)});
      }
    }
    return std::string_view(bytes_.data(), bytes_.size());
  }

  // Notes for the pieces of `bytes` that the lenient reading does not take
  // as exactly one byte, in the order they come; the decoder found the
  // bytes of `sound` to hold none.
  void FindPieces(std::string_view bytes, ByteSetTextDecoder::Sound sound, bool last) {
    pieces_.Check(bytes.substr(0, sound.begin));
    pieces_.SkipSound(bytes.substr(sound.begin, sound.end - sound.begin));
    pieces_.Check(bytes.substr(sound.end));
    if (last) pieces_.Finish();
    const std::vector<PieceFault>& kept = pieces_.kept();
    const std::size_t keptBefore = piecesNoted_;
    for (; piecesNoted_ < kept.size(); ++piecesNoted_) {
      const PieceFault& fault = kept[piecesNoted_];
      Notes discarded;
      FromCodePage shown(page_, discarded);
      std::string text(3 * fault.start.size() + 8, '\0');
      text.resize(shown.Convert(fault.start, true, text.data()));
      notes_.AddPiece({Note::kPieces + static_cast<std::uint32_t>(fault.kind), fault.value,
                       fault.length > fault.start.size() ? 1u : 0u, 0,
                       static_cast<double>(fault.character + 1)},
                      std::move(text));
    }
    notes_.CountPieces(pieces_.count() - piecesCounted_ - (kept.size() - keptBefore));
    piecesCounted_ = pieces_.count();
  }

  int mode_;
  std::unique_ptr<SystemCodePage> system_;
  Page page_;
  Notes notes_;
  ToCodePage toCodePage_;
  FromCodePage fromCodePage_;
  ByteSetTextEncoder encoder_;
  ByteSetTextDecoder decoder_;
  PieceFaultFinder::CharacterLengths characterLengths_{};
  PieceFaultFinder pieces_{Notes::kKept};
  std::size_t piecesNoted_ = 0;
  std::uint64_t piecesCounted_ = 0;
  bool skipByteOrderMark_;
  bool codePageInput_;
  bool moreSeparators_;
  LineBreaks lineBreaks_;
  std::uint64_t fedRaw_ = 0;  // of the code page's bytes given as input
  std::uint64_t bytesCounted_ = 0;
  std::uint64_t characters_ = 0;
  Room input_;
  std::size_t carried_ = 0;
  std::vector<char> bytes_;
  Room decoded_;
  Room output_;
};

}  // namespace
}  // namespace plimsett::web

using plimsett::web::Job;

// The code pages the page offers: bytesettext's list.
PLIMSETT_EXPORT("code_page_count") std::size_t CodePageCount() {
  return plimsett::encodings::SupportedCodePages().size();
}
PLIMSETT_EXPORT("code_pages") const unsigned* CodePages() {
  return plimsett::encodings::SupportedCodePages().data();
}

// A new conversion (Job::Mode, Job::Flags), or null for a code page that
// is not offered.
PLIMSETT_EXPORT("job_start") Job* JobStart(int mode, unsigned codePage, unsigned flags) {
  if (!plimsett::encodings::IsSupportedCodePage(codePage)) return nullptr;
  return new Job(mode, codePage, flags);
}
PLIMSETT_EXPORT("job_input") char* JobInput(Job* job, std::size_t n) { return job->Input(n); }
PLIMSETT_EXPORT("job_feed") std::size_t JobFeed(Job* job, std::size_t n, int last) {
  return job->Feed(n, last != 0);
}
PLIMSETT_EXPORT("job_output") const char* JobOutput(Job* job) { return job->Output(); }
// What the conversion noted: how many in all, and the first of them.
PLIMSETT_EXPORT("job_note_count") double JobNoteCount(Job* job) { return job->notes().count(); }
PLIMSETT_EXPORT("job_notes_kept") std::size_t JobNotesKept(Job* job) {
  return job->notes().kept().size();
}
PLIMSETT_EXPORT("job_notes") const void* JobNotes(Job* job) { return job->notes().kept().data(); }
// Of those, the pieces of a byte-set text not read as exactly one byte.
PLIMSETT_EXPORT("job_piece_count") double JobPieceCount(Job* job) { return job->notes().pieces(); }
// The text of a piece a note names (Note::text), as UTF-8.
PLIMSETT_EXPORT("job_note_text") const char* JobNoteText(Job* job, std::size_t number) {
  return job->notes().text(number).data();
}
PLIMSETT_EXPORT("job_note_text_length")
std::size_t JobNoteTextLength(Job* job, std::size_t number) {
  return job->notes().text(number).size();
}
// What the result holds: bytes in the code page, and characters of text.
PLIMSETT_EXPORT("job_bytes") double JobBytes(Job* job) { return job->bytes(); }
PLIMSETT_EXPORT("job_characters") double JobCharacters(Job* job) { return job->characters(); }
PLIMSETT_EXPORT("job_end") void JobEnd(Job* job) { delete job; }
