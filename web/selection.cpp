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
#include "core/text_rules.h"
#include "encodings/code_page.h"

#define PLIMSETT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace plimsett::web {
namespace {

std::vector<unsigned char> input;
// A piece: where it ends (its comma, or the end of the input), the bytes
// it gives, its fault (0, or PieceFault::Kind) and what it reads as.
std::vector<std::uint32_t> pieces;
std::vector<unsigned char> given;
std::vector<std::uint8_t> lengths;

std::string_view Input(std::size_t n) { return {reinterpret_cast<const char*>(input.data()), n}; }

// A code page is opened once: its tables are filled when it is.
const encodings::CodePage& Opened(unsigned number) {
  static std::map<unsigned, std::unique_ptr<encodings::CodePage>> opened;
  auto& page = opened[number];
  if (!page) page = std::make_unique<encodings::CodePage>(number);
  return *page;
}

void AddPiece(std::string_view piece, std::size_t end) {
  const Text bytes = DecodeByteSetText(piece);
  PieceFaultFinder finder(1);
  finder.Check(piece);
  finder.Finish();
  const PieceFault* fault = finder.kept().empty() ? nullptr : &finder.kept()[0];
  pieces.insert(pieces.end(),
                {static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(bytes.size()),
                 fault ? static_cast<std::uint32_t>(fault->kind) : 0u, fault ? fault->value : 0u});
  given.insert(given.end(), bytes.begin(), bytes.end());
}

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
// reads each alone, as it is read among the others; returns how many.
PLIMSETT_EXPORT("selection_pieces") std::size_t SelectionPieces(std::size_t n) {
  web::pieces.clear();
  web::given.clear();
  const std::string_view bytes = web::Input(n);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n;) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == ',') {
      web::AddPiece(bytes.substr(start, i - start), i);
      start = ++i;
    } else {
      i += plimsett::detail::IsLeadByte(byte) ? 2 : 1;
    }
  }
  web::AddPiece(bytes.substr(start), n);
  return web::pieces.size() / 4;
}
PLIMSETT_EXPORT("selection_piece_list") const std::uint32_t* SelectionPieceList() {
  return web::pieces.data();
}
PLIMSETT_EXPORT("selection_given") const unsigned char* SelectionGiven() {
  return web::given.data();
}

// For each of the `n` bytes of input, the length of a character of code
// page `number` that begins there, as the code page counts it (a GB18030
// code of two bytes whose second is a digit is one of four).
PLIMSETT_EXPORT("selection_lengths")
const std::uint8_t* SelectionLengths(unsigned number, std::size_t n) {
  const plimsett::encodings::CodePage& page = web::Opened(number);
  web::lengths.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned length = page.CharacterLength(web::input[i]);
    if (page.FourByteCodes() && length == 2 && i + 1 < n && web::input[i + 1] >= '0' &&
        web::input[i + 1] <= '9') {
      length = 4;
    }
    web::lengths[i] = static_cast<std::uint8_t>(length);
  }
  return web::lengths.data();
}
