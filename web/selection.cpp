// What the page asks of the module to say which characters gave which
// numbers (page_selection.js), beside the conversions of module.cpp: the
// pieces of a byte-set text, as the lenient reading cuts and reads each,
// and where the characters of a code page's bytes begin. The page hands
// over the code page's bytes as its own jobs made them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/byte_set_text.h"
#include "core/piece_faults.h"
#include "core/plain_pieces.h"
#include "core/text_rules.h"
#include "encodings/code_page.h"

#define PLIMSETT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace plimsett::web {
namespace {

std::vector<unsigned char> input;
// A piece: where it ends (its comma, or the end of the input), the bytes
// it gives, its fault (0, or PieceFault::Kind) and what it reads as.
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
    Add(end, written, kind, value);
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
    for (std::size_t i = 0, byte = 0; i < run; ++i) {
      if (chunk[i] == ',') Add(start + i, 1, 0, 0, byte++);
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
  void Add(std::size_t end, std::size_t count, std::uint32_t kind, std::uint32_t value,
           std::size_t at = 0) {
    pieces.insert(pieces.end(), {static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(count),
                                 kind, value});
    given.insert(given.end(), out_.begin() + static_cast<std::ptrdiff_t>(at),
                 out_.begin() + static_cast<std::ptrdiff_t>(at + count));
  }

  ByteSetTextDecoder decoder_;
  PieceFaultFinder finder_{0};
  std::vector<char> out_;
  std::size_t written_ = 0;
};

}  // namespace
}  // namespace plimsett::web

namespace web = plimsett::web;

// Room for `n` bytes of input.
PLIMSETT_EXPORT("selection_input") unsigned char* SelectionInput(std::size_t n) {
  web::input.resize(n);
  return web::input.data();
}

// Cuts the `n` bytes of input into pieces where the lenient reading cuts
// them, at every comma that is not the second byte of a character, and
// reads each; returns how many.
PLIMSETT_EXPORT("selection_pieces") std::size_t SelectionPieces(std::size_t n) {
  web::pieces.clear();
  web::given.clear();
  const std::string_view bytes = web::Input(n);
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
  return web::pieces.size() / 4;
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
