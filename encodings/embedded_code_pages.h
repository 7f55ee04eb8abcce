// The code page tables that a build without a converter of its own (the
// web page's WebAssembly module) carries and fills its FlatCodePage from, written at build time by
// the native build (web/write_code_page_tables.cpp) from what its SystemCodePage gives. Every code
// page here maps characters of the Basic Multilingual Plane only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "encodings/flat_code_page.h"

namespace plimsett::encodings {

// Where encoding a character does not give the first code (lead byte
// first, then second byte) that decodes to it: another code where several
// decode to it, a code that decodes to no character, or no form at all.
// No character and no form are FlatCodePage's kNoCharacter and kNoForm.
struct EmbeddedForm {
  std::uint16_t character;
  std::uint16_t code;  // a byte, or lead byte * 256 + second byte; or kNoForm
};

struct EmbeddedCodePage {
  unsigned number;
  // The character of each single byte (a lead byte has none).
  std::span<const std::uint16_t, 256> single;
  // The lead bytes in ascending order, and for each the characters of it
  // with every second byte, 256 a lead byte in the same order.
  std::span<const std::uint8_t> leadBytes;
  std::span<const std::uint16_t> pairs;
  std::span<const EmbeddedForm> forms;
};

// Every code page of one or two bytes a character (code_pages.h).
std::span<const EmbeddedCodePage> EmbeddedCodePages();

}  // namespace plimsett::encodings
