// What the page asks of the module to say which characters gave which
// numbers (page_selection.js), beside the conversions of module.cpp: the
// pieces of a byte-set text, as the lenient reading cuts and reads each,
// or of another form, as its reading does; and where the characters of a
// code page's bytes begin. The page hands
// over the code page's bytes as its own jobs made them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/byte_set_text.h"
#include "core/form_reader.h"
#include "core/forms.h"
#include "core/piece_faults.h"
#include "core/plain_pieces.h"
#include "core/text_rules.h"
#include "encodings/code_page.h"

#define PLIMSETT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace plimsett::web {
namespace {

std::vector<unsigned char> input;
// A piece: where its text begins and ends among the input's bytes (a
// byte-set text's ends at its comma, or the end of the input; the bytes
// after it up to the next piece are of it too), the bytes it gives, its
// fault (0, or PieceFault::Kind) and what it reads as.
std::vector<std::uint32_t> pieces;
std::vector<char> given;
std::vector<std::uint8_t> lengths;

std::string_view Input(std::size_t n) { return {reinterpret_cast<const char*>(input.data()), n}; }

// A code page is opened once: its tables are filled when it is.
const encodings::CodePage& Opened(unsigned number) {
  static std::map<unsigned, std::unique_ptr<encodings::CodePage>> opened;
  auto& page = opened[number];
  if (!page) page = std::make_unique<encodings::CodePage>(number);
  return *page;
}

// The pieces of a byte-set text, read one after the other by one decoder
// and one finder of faults, each as the lenient reading reads it among the
// others: the decoder writes a piece's bytes at its comma.
class PieceReader {
 public:
  // Reads the piece `chunk` (with its comma, unless `last`), which ends at
  // `end`.
  void Read(std::string_view chunk, std::size_t end, bool last) {
    const std::size_t written = Decode(chunk, last);
    const std::uint64_t faults = finder_.count();
    finder_.Check(chunk);
    if (last) finder_.Finish();
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    if (finder_.count() != faults) {
      // Which fault, from the piece alone (the finder keeps none).
      PieceFaultFinder alone(1);
      alone.Check(chunk.substr(0, last ? chunk.size() : chunk.size() - 1));
      alone.Finish();
      kind = static_cast<std::uint32_t>(alone.kept()[0].kind);
      value = alone.kept()[0].value;
    }
    Add(end - chunk.size() + (last ? 0 : 1), end, written, kind, value);
  }

  // Reads the run of whole pieces, each with its comma, that begins at
  // `start` and that the core finds plain: each is one byte
  // (detail::PlainPiecesAt); returns its length, 0 where there is none.
  std::size_t ReadPlain(std::string_view bytes, std::size_t start) {
    if (bytes.size() - start < detail::kPlainPiecesWindow) return 0;
    const std::size_t run =
        detail::PlainPiecesAt(reinterpret_cast<const std::uint8_t*>(bytes.data() + start));
    if (run == 0) return 0;
    const std::string_view chunk = bytes.substr(start, run);
    Decode(chunk, false);
    finder_.SkipSound(chunk);
    for (std::size_t i = 0, from = 0, byte = 0; i < run; ++i) {
      if (chunk[i] != ',') continue;
      Add(start + from, start + i, 1, 0, 0, byte++);
      from = i + 1;
    }
    return run;
  }

 private:
  std::size_t Decode(std::string_view chunk, bool last) {
    out_.resize(ByteSetTextDecoder::MaxOutput(chunk.size()) + ByteSetTextDecoder::kMaxFinishOutput);
    written_ = decoder_.Decode(chunk, out_.data());
    if (last) written_ += decoder_.Finish(out_.data() + written_);
    return written_;
  }

  // A piece that gave `count` bytes, from byte `at` of what the last
  // Decode wrote.
  void Add(std::size_t from, std::size_t end, std::size_t count, std::uint32_t kind,
           std::uint32_t value, std::size_t at = 0) {
    pieces.insert(pieces.end(), {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(end),
                                 static_cast<std::uint32_t>(count), kind, value});
    given.insert(given.end(), out_.begin() + static_cast<std::ptrdiff_t>(at),
                 out_.begin() + static_cast<std::ptrdiff_t>(at + count));
  }

  ByteSetTextDecoder decoder_;
  PieceFaultFinder finder_{0};
  std::vector<char> out_;
  std::size_t written_ = 0;
};

// The pieces of a form other than decimal, as its reading takes them:
// the input fed a byte at a time, without the quick ways (which take many
// pieces at once). A piece is one the reading wrote a byte for, or named;
// its text is the piece the reading had open then: the one it was still
// in, or, where that byte opened the next (a comma, a backslash), the one
// before.
void FormPieces(Form form, std::string_view bytes) {
  detail::FormReader reader(form, 0, false);
  reader.UseQuickWay(
      [](const std::uint8_t*, const std::uint8_t*, char*&) -> std::size_t { return 0; });
  const detail::NamedPieces& named = reader.named();
  char out[4];
  const auto take = [&](std::size_t written, std::uint64_t count, std::uint64_t offset,
                        std::uint64_t length) {
    if (written == 0 && named.count() == count) return;
    if (named.offset() == offset) length = named.length();
    const auto from = static_cast<std::uint32_t>(offset);
    const auto to = static_cast<std::uint32_t>(offset + length);
    if (named.count() != count) {
      pieces.insert(pieces.end(),
                    {from, to, 0, static_cast<std::uint32_t>(named.lastKind()), named.lastValue()});
    }
    if (written != 0) {
      pieces.insert(pieces.end(), {from, to, 1, 0, 0});
      given.push_back(out[0]);
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint64_t count = named.count();
    const std::uint64_t offset = named.offset();
    const std::uint64_t length = named.length();
    take(reader.Read(bytes.substr(i, 1), out), count, offset, length);
  }
  const std::uint64_t count = named.count();
  const std::uint64_t offset = named.offset();
  const std::uint64_t length = named.length();
  take(reader.Finish(out), count, offset, length);
}

}  // namespace
}  // namespace plimsett::web

namespace web = plimsett::web;

// Room for `n` bytes of input.
PLIMSETT_EXPORT("selection_input") unsigned char* SelectionInput(std::size_t n) {
  web::input.resize(n);
  return web::input.data();
}

// Cuts the `n` bytes of input into pieces of form `form` (a number of
// form_count's), and reads each; returns how many. A byte-set text is cut
// where the lenient reading cuts it, at every comma that is not the second
// byte of a character.
PLIMSETT_EXPORT("selection_pieces") std::size_t SelectionPieces(std::size_t n, unsigned form) {
  web::pieces.clear();
  web::given.clear();
  const std::string_view bytes = web::Input(n);
  const plimsett::Form chosen =
      form < plimsett::Forms().size() ? plimsett::Forms()[form].form : plimsett::Form::kDecimal;
  if (chosen != plimsett::Form::kDecimal) {
    web::FormPieces(chosen, bytes);
    return web::pieces.size() / 5;
  }
  web::PieceReader reader;
  std::size_t start = 0;
  for (std::size_t i = 0; i < n;) {
    if (i == start) {
      if (const std::size_t run = reader.ReadPlain(bytes, start); run != 0) {
        start = i += run;
        continue;
      }
    }
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == ',') {
      reader.Read(bytes.substr(start, i + 1 - start), i, false);
      start = ++i;
    } else {
      i += plimsett::detail::IsLeadByte(byte) ? 2 : 1;
    }
  }
  reader.Read(bytes.substr(start), n, true);
  return web::pieces.size() / 5;
}
PLIMSETT_EXPORT("selection_piece_list") const std::uint32_t* SelectionPieceList() {
  return web::pieces.data();
}
PLIMSETT_EXPORT("selection_given") const char* SelectionGiven() { return web::given.data(); }

// For each of the `n` bytes of input, the length of a character of code
// page `number` that begins there, as the code page counts it (a GB18030
// code of two bytes whose second is a digit is one of four).
PLIMSETT_EXPORT("selection_lengths")
const std::uint8_t* SelectionLengths(unsigned number, std::size_t n) {
  const plimsett::encodings::CodePage& page = web::Opened(number);
  const plimsett::encodings::CodePage::CharacterLengths& lengthOf = page.characterLengths();
  web::lengths.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned length = lengthOf[web::input[i]];
    if (page.FourByteCodes() && length == 2 && i + 1 < n && web::input[i + 1] >= '0' &&
        web::input[i + 1] <= '9') {
      length = 4;
    }
    web::lengths[i] = static_cast<std::uint8_t>(length);
  }
  return web::lengths.data();
}
