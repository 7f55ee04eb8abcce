// The web page's module: the conversions of the window's two buttons, with
// a code page chosen by the page, fed in chunks by the page's worker.
//
// Encoding: text (UTF-8) -> the code page's bytes -> byte-set text.
// Decoding: byte-set text (UTF-8) -> the code page's bytes -> the core's
// decoder -> bytes -> text (UTF-8).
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

#include "core/byte_set_text.h"
#include "encodings/ascii_runs.h"
#include "encodings/code_page.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

#define PLIMSETT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace plimsett::web {
namespace {

using encodings::Converted;
using encodings::kNothingRefused;
using encodings::SystemCodePage;

// Laid out for the page's script, which reads them from memory.
struct Note {
  enum Kind : std::uint32_t { kNoForm = 1, kNotUtf8 = 2, kNoCharacter = 3, kZero = 4 };
  std::uint32_t kind;
  std::uint32_t value;   // kNoForm: the character; else the bytes, first byte highest
  std::uint32_t length;  // of the bytes
  std::uint32_t unused = 0;
  double position;  // kNoForm, kZero: the character's number from 1; else the byte offset from 0
};
static_assert(sizeof(Note) == 24);

class Notes {
 public:
  static constexpr std::size_t kKept = 100;

  void Add(Note note) {
    ++count_;
    if (kept_.size() < kKept) kept_.push_back(note);
  }
  double count() const { return static_cast<double>(count_); }
  const std::vector<Note>& kept() const { return kept_; }

 private:
  std::uint64_t count_ = 0;
  std::vector<Note> kept_;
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
  ToCodePage(SystemCodePage* page, Notes& notes) : page_(page), notes_(notes) {}

  // Leaves out `n` bytes at the start (a byte-order mark).
  void Skip(std::size_t n) { offset_ += n; }

  // Converts what it can of `in` to `out` (room for in.size() bytes) and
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
    if (page_ != nullptr && !page_->AsciiAsItIs()) return 0;
    return encodings::detail::PlainAsciiPrefix(reinterpret_cast<const unsigned char*>(text.data()),
                                               text.size());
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
    if (page_ == nullptr) {  // UTF-8 is its own form
      std::memcpy(o, text.data(), text.size());
      characters_ += CountCharacters(text);
      return o + text.size();
    }
    while (!text.empty()) {
      const Converted converted = page_->FromUtf8(text, o);
      if (converted.refusedAt == kNothingRefused) {
        characters_ += CountCharacters(text);
        return o + converted.written;
      }
      // What comes before the refused character is converted again alone
      // (a refusal leaves what was written undefined), then `?` for it.
      const std::string_view clean = text.substr(0, converted.refusedAt);
      o += page_->FromUtf8(clean, o).written;
      characters_ += CountCharacters(clean) + 1;
      const std::string_view refused = text.substr(clean.size());
      notes_.Add({Note::kNoForm, static_cast<std::uint32_t>(encodings::FirstCharacter(refused)), 0, 0,
                  static_cast<double>(characters_)});
      *o++ = '?';
      text = refused.substr(encodings::Utf8Length(static_cast<unsigned char>(refused[0])));
    }
    return o;
  }

  SystemCodePage* page_;
  Notes& notes_;
  std::uint64_t offset_ = 0;      // bytes used so far
  std::uint64_t characters_ = 0;  // characters read so far
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The code page's bytes -> UTF-8, as a field of the window shows them: a
// byte, or a lead byte with the byte after it, that is no character becomes
// U+FFFD. A lead byte followed by a byte below 80 that together are no
// character is replaced alone, so that the character after it survives.
class FromCodePage {
 public:
  FromCodePage(SystemCodePage* page, Notes& notes) : page_(page), notes_(notes) {}

  // Writes the UTF-8 of `in` to `out` (room for 3 * in.size() + 4 bytes)
  // and returns its length. A character cut off at the end waits for the
  // next chunk unless `last`.
  std::size_t Convert(std::string_view in, bool last, char* out) {
    char* o = out;
    std::uint64_t offset = offset_ - carried_;  // of the first carried byte, or of in[0]
    offset_ += in.size();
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
  Notes& notes_;
  std::uint64_t offset_ = 0;  // bytes fed so far
  char carry_[4] = {};
  std::size_t carried_ = 0;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One conversion, chunk by chunk.
class Job {
 public:
  Job(bool decode, unsigned number, bool skipByteOrderMark)
      : decode_(decode),
        page_(number == encodings::kUtf8CodePage ? nullptr : std::make_unique<SystemCodePage>(number)),
        toCodePage_(page_.get(), notes_),
        fromCodePage_(page_.get(), notes_),
        skipByteOrderMark_(skipByteOrderMark) {}

  // Room for the next `n` bytes of input, after what the last chunk left.
  char* Input(std::size_t n) {
    input_.resize(carried_ + n);
    return input_.data() + carried_;
  }

  // Converts the `n` bytes written to Input(n); returns the length of the
  // output.
  std::size_t Feed(std::size_t n, bool last) {
    input_.resize(carried_ + n);
    std::string_view in(input_.data(), input_.size());
    if (skipByteOrderMark_ && (in.size() >= 3 || last)) {
      skipByteOrderMark_ = false;
      if (in.starts_with(kByteOrderMark)) {
        in.remove_prefix(3);
        toCodePage_.Skip(3);
      }
    }
    std::string_view bytes;
    std::size_t used = 0;
    if (skipByteOrderMark_) {
      // not yet three bytes to tell
    } else if (decode_ && toCodePage_.TakeAllPlain(in)) {
      bytes = in;  // a byte-set text, read where it lies
      used = in.size();
    } else {
      bytes_.resize(in.size());
      const auto [size, usedBytes] = toCodePage_.Convert(in, last, bytes_.data());
      bytes = std::string_view(bytes_.data(), size);
      used = usedBytes;
    }
    std::size_t written = 0;
    if (!decode_) {
      output_.resize(ByteSetTextEncoder::MaxOutput(bytes.size()));
      written = encoder_.Encode(bytes, output_.data());
    } else {
      decoded_.resize(ByteSetTextDecoder::MaxOutput(bytes.size()) + ByteSetTextDecoder::kMaxFinishOutput);
      std::size_t count = decoder_.Decode(bytes, decoded_.data());
      if (last) count += decoder_.Finish(decoded_.data() + count);
      output_.resize(3 * count + 8);
      written = fromCodePage_.Convert(std::string_view(decoded_.data(), count), last, output_.data());
    }
    // What was not used goes to the start, for the next chunk.
    const std::size_t start = static_cast<std::size_t>(in.data() - input_.data()) + used;
    carried_ = input_.size() - start;
    std::memmove(input_.data(), input_.data() + start, carried_);
    return written;
  }

  const char* Output() const { return output_.data(); }
  Notes& notes() { return notes_; }

 private:
  bool decode_;
  std::unique_ptr<SystemCodePage> page_;
  Notes notes_;
  ToCodePage toCodePage_;
  FromCodePage fromCodePage_;
  ByteSetTextEncoder encoder_;
  ByteSetTextDecoder decoder_;
  bool skipByteOrderMark_;
  std::vector<char> input_;
  std::size_t carried_ = 0;
  std::vector<char> bytes_;
  std::vector<char> decoded_;
  std::vector<char> output_;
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

// A new conversion, or null for a code page that is not offered.
PLIMSETT_EXPORT("job_start") Job* JobStart(int decode, unsigned codePage, int skipByteOrderMark) {
  if (!plimsett::encodings::IsSupportedCodePage(codePage)) return nullptr;
  return new Job(decode != 0, codePage, skipByteOrderMark != 0);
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
PLIMSETT_EXPORT("job_end") void JobEnd(Job* job) { delete job; }
