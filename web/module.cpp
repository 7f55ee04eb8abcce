// The web page's module: the conversions of the window's two buttons, with
// a code page chosen by the page, fed in chunks by the page's worker.
//
// Encoding: text (UTF-8) -> the code page's bytes -> byte-set text, or the
// bytes in another form the page's chooser names (core/forms.h).
// Decoding: byte-set text, or another form (UTF-8) -> the code page's bytes
// -> the core's reading of the form -> bytes -> text (UTF-8); the pieces it
// does not take as exactly one byte are noted too.
// A file saved in the code page is taken as its bytes, without the first
// step; and a text is read from, or written to, the code page's bytes.
//
// Unlike bytesettext --code-page, nothing stops a conversion: what the code
// page cannot carry is converted as Windows' fields show it and noted, so
// that the page can say what and where. The code page's encoder and decoder
// (encodings/) do it, read leniently: a character without a form becomes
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

#include "core/form.h"
#include "core/forms.h"
#include "core/piece_faults.h"
#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"
#include "encodings/utf8.h"

#define PLIMSETT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace plimsett::web {
namespace {

using encodings::CodePage;
using encodings::CodePageDecoder;
using encodings::CodePageEncoder;

// Laid out for the page's script, which reads them from memory.
struct Note {
  enum Kind : std::uint32_t {
    kNoForm = 1,
    kNotUtf8 = 2,
    kNoCharacter = 3,
    kZero = 4,
    // A lone UTF-16 surrogate of a field's text, which no code page
    // carries (see Job::kLoneSurrogates); written `?`.
    kLoneSurrogate = 9,
  };
  // A piece of a byte-set text (or of another form) not read as exactly one byte is of the kind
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

// The separators of the page's choice "blanks, line breaks, ， and ;
// separate numbers too" past ASCII: ， ； 、 and the ideographic space.
constexpr std::string_view kWide[] = {"\xEF\xBC\x8C", "\xEF\xBC\x9B", "\xE3\x80\x81",
                                      "\xE3\x80\x80"};

// The choice: each separator in the UTF-8 in [data, data + size) becomes
// one comma, so that every position in characters stays where it was. A
// sequence cut off at the end is left as it is. Returns the new size.
std::size_t CommaForEverySeparator(char* data, std::size_t size) {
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

// The bytes at the end of `text` that begin a separator past ASCII, cut off
// there: they wait for the chunk that completes it.
std::size_t SeparatorCutOff(std::string_view text) {
  for (std::size_t length = 2; length > 0; --length) {
    if (text.size() < length) continue;
    const std::string_view end = text.substr(text.size() - length);
    for (const std::string_view wide : kWide) {
      if (wide.starts_with(end)) return length;
    }
  }
  return 0;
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
    kMoreSeparators = 4,    // decoding decimal: blanks, line breaks, ， and ; separate numbers too
    kPastedLineBreaks = 8,  // the text is as pasted: its CR LF and lone CR are line breaks too
    kCrLf = 16,             // the text's line breaks are written CR LF, not LF
    // A field can hold a lone surrogate, which no code page carries, UTF-8
    // included: the worker writes it as its three bytes (ED A0-BF 80-BF),
    // and the encoder notes each as the lone surrogate it is, not as bytes
    // that are no UTF-8. (Asked for by every job that takes a field.)
    kLoneSurrogates = 32,
  };

  Job(int mode, const encodings::CodePageRow& row, unsigned flags, Form form)
      : mode_(mode),
        codePage_(row),
        toCodePage_(codePage_, {.skipByteOrderMark = (flags & kSkipByteOrderMark) != 0,
                                .asField = true,
                                .loneSurrogates = (flags & kLoneSurrogates) != 0}),
        fromCodePage_(codePage_),
        codePageInput_((flags & kCodePageInput) != 0),
        // The other forms have their own separators.
        moreSeparators_((flags & kMoreSeparators) != 0 && (flags & kCodePageInput) == 0 &&
                        form == Form::kDecimal),
        lineBreaks_((flags & kCodePageInput) == 0 && (flags & kPastedLineBreaks) != 0,
                    (flags & kCodePageInput) == 0 && (flags & kCrLf) != 0),
        encoder_(form),
        decoder_(form, Notes::kKept) {
    // Positions of pieces are counted in the code page's characters.
    decoder_.CountCharacters(codePage_.characterLengths(), codePage_.FourByteCodes());
  }

  // Room for the next `n` bytes of input, after what the last chunk left.
  char* Input(std::size_t n) { return input_.Make(carried_ + n, carried_) + carried_; }

  // Converts the `n` bytes written to Input(n); returns the length of the
  // output.
  std::size_t Feed(std::size_t n, bool last) {
    std::size_t size = carried_ + n;
    if (lineBreaks_.active()) size = lineBreaks_.Rewrite(input_, carried_, size);
    std::size_t held = 0;
    if (moreSeparators_) {
      size = CommaForEverySeparator(input_.data(), size);
      if (!last) held = SeparatorCutOff(std::string_view(input_.data(), size));
    }
    const std::string_view in(input_.data(), size - held);
    std::string_view bytes;
    if (codePageInput_) {
      bytes = WithoutZeros(in);
    } else {
      // A byte-set text, all ASCII, is read where it lies.
      bytes_.resize(toCodePage_.MaxOutput(in.size()));
      bytes = toCodePage_.EncodeReplacing(
          in, last, bytes_.data(), [&](const CodePageEncoder::Fault& fault) { Note(fault); });
    }
    std::size_t written = 0;
    switch (mode_) {
      case kEncode:
        bytesCounted_ += bytes.size();
        written = encoder_.Encode(bytes, output_.Make(encoder_.MaxOutput(bytes.size())));
        break;
      case kDecode: {
        char* const decoded =
            decoded_.Make(FormDecoder::MaxOutput(bytes.size()) + FormDecoder::kMaxFinishOutput);
        std::size_t count = decoder_.Decode(bytes, decoded);
        if (last) count += decoder_.Finish(decoded + count);
        NamePieces();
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
    // What waits goes to the start, for the next chunk.
    carried_ = held;
    if (carried_ != 0) std::memmove(input_.data(), input_.data() + in.size(), carried_);
    return written;
  }

  const char* Output() const { return output_.data(); }
  Notes& notes() { return notes_; }
  // The bytes in the code page: of the text encoded, or decoded.
  double bytes() const { return static_cast<double>(bytesCounted_); }
  // The characters of the text decoded or read.
  double characters() const { return static_cast<double>(characters_); }
  Form form() const { return encoder_.form(); }
  // Decoding decimal: the other form its named pieces look like, or
  // decimal; else the form itself.
  Form looksLike() const { return decoder_.LooksLike(); }

 private:
  // The code page's bytes -> the output, as UTF-8.
  std::size_t Text(std::string_view bytes, bool last) {
    char* const out = output_.Make(fromCodePage_.MaxOutput(bytes.size()));
    const std::size_t written = fromCodePage_.DecodeReplacing(
        bytes, last, out, [&](std::string_view bad, std::uint64_t offset) {
          notes_.Add({Note::kNoCharacter, Packed(bad), static_cast<std::uint32_t>(bad.size()), 0,
                      static_cast<double>(offset)});
        });
    characters_ += CountCharacters(std::string_view(out, written));
    return written;
  }

  // What the code page cannot carry of the text, as the encoder read it.
  void Note(const CodePageEncoder::Fault& fault) {
    using Kind = CodePageEncoder::Fault::Kind;
    const auto number = static_cast<double>(fault.number);
    switch (fault.kind) {
      case Kind::kNotUtf8:
        notes_.Add({Note::kNotUtf8, Packed(fault.bytes),
                    static_cast<std::uint32_t>(fault.bytes.size()), 0,
                    static_cast<double>(fault.offset)});
        break;
      case Kind::kNoForm:
        notes_.Add({Note::kNoForm, static_cast<std::uint32_t>(fault.character), 0, 0, number});
        break;
      case Kind::kLoneSurrogate:
        notes_.Add(
            {Note::kLoneSurrogate, static_cast<std::uint32_t>(fault.character), 1, 0, number});
        break;
      case Kind::kZero:
        notes_.Add({Note::kZero, 0, 1, 0, number});
        break;
    }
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

  // Notes for the pieces the decoder named since the last chunk, in the
  // order they come, each with its text as the code page shows it.
  void NamePieces() {
    const std::vector<PieceFault>& kept = decoder_.kept();
    const std::size_t keptBefore = piecesNoted_;
    for (; piecesNoted_ < kept.size(); ++piecesNoted_) {
      const PieceFault& fault = kept[piecesNoted_];
      CodePageDecoder shown(codePage_);
      std::string text(shown.MaxOutput(fault.start.size()), '\0');
      text.resize(shown.DecodeReplacing(fault.start, true, text.data(),
                                        [](std::string_view, std::uint64_t) {}));
      notes_.AddPiece({Note::kPieces + static_cast<std::uint32_t>(fault.kind), fault.value,
                       fault.length > fault.start.size() ? 1u : 0u, 0,
                       static_cast<double>(fault.character + 1)},
                      std::move(text));
    }
    notes_.CountPieces(decoder_.count() - piecesCounted_ - (kept.size() - keptBefore));
    piecesCounted_ = decoder_.count();
  }

  int mode_;
  CodePage codePage_;
  Notes notes_;
  CodePageEncoder toCodePage_;
  CodePageDecoder fromCodePage_;
  bool codePageInput_;
  bool moreSeparators_;
  LineBreaks lineBreaks_;
  FormEncoder encoder_;
  FormDecoder decoder_;  // not copied: a Job stays where it is made
  std::size_t piecesNoted_ = 0;
  std::uint64_t piecesCounted_ = 0;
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

using plimsett::Form;
using plimsett::FormFacts;
using plimsett::Forms;
using plimsett::encodings::CodePageRows;
using plimsett::web::Job;

// The code pages the page offers, bytesettext's table: their numbers, and
// the names the page's chooser shows, as UTF-8.
PLIMSETT_EXPORT("code_page_count") std::size_t CodePageCount() { return CodePageRows().size(); }
PLIMSETT_EXPORT("code_page_number") unsigned CodePageNumber(std::size_t i) {
  return CodePageRows()[i].number;
}
PLIMSETT_EXPORT("code_page_name") const char* CodePageName(std::size_t i) {
  return CodePageRows()[i].chineseName.data();
}
PLIMSETT_EXPORT("code_page_name_size") std::size_t CodePageNameSize(std::size_t i) {
  return CodePageRows()[i].chineseName.size();
}

// The forms the page offers, the core's table (Forms(), by number, decimal
// first): of each, its name, its example, what it writes and what it
// reads besides (`fact` 0 to 3), as UTF-8.
PLIMSETT_EXPORT("form_count") std::size_t FormCount() { return Forms().size(); }
namespace {
std::string_view FormFact(std::size_t i, int fact) {
  const FormFacts& facts = Forms()[i];
  switch (fact) {
    case 0:
      return facts.name;
    case 1:
      return facts.example;
    case 2:
      return facts.writes;
    default:
      return facts.reads;
  }
}
}  // namespace
PLIMSETT_EXPORT("form_fact") const char* FormFactText(std::size_t i, int fact) {
  return FormFact(i, fact).data();
}
PLIMSETT_EXPORT("form_fact_size") std::size_t FormFactSize(std::size_t i, int fact) {
  return FormFact(i, fact).size();
}

// A new conversion (Job::Mode, Job::Flags) in form `form` (a number of
// form_count's), or null for a code page or form that is not offered.
PLIMSETT_EXPORT("job_start")
Job* JobStart(int mode, unsigned codePage, unsigned flags, unsigned form) {
  const plimsett::encodings::CodePageRow* row = plimsett::encodings::FindCodePageRow(codePage);
  if (row == nullptr || form >= Forms().size()) return nullptr;
  return new Job(mode, *row, flags, Forms()[form].form);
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
// A decode: the number of the form (form_count's) its named pieces look
// like; 0, decimal, where they look like no other, or the form was not
// decimal.
PLIMSETT_EXPORT("job_looks_like") unsigned JobLooksLike(Job* job) {
  const Form looks = job->looksLike();
  for (std::size_t i = 1; i < Forms().size(); ++i) {
    if (Forms()[i].form == looks && Forms()[i].form != job->form()) return static_cast<unsigned>(i);
  }
  return 0;
}
PLIMSETT_EXPORT("job_end") void JobEnd(Job* job) { delete job; }
