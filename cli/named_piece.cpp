#include "cli/named_piece.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/failure.h"
#include "core/forms.h"
#include "encodings/code_page_decoder.h"

namespace plimsett::cli {

namespace {

// A piece's bytes in the code page as UTF-8, for a message; bytes that do
// not convert are shown as they are.
std::string InUtf8(encodings::CodePage& codePage, std::string_view bytes) {
  try {
    encodings::CodePageDecoder decoder(codePage);
    std::vector<char> text(decoder.MaxOutput(bytes.size()));
    return std::string(text.data(), decoder.Decode(bytes, text.data()));
  } catch (const encodings::Unconvertible&) {
    return std::string(bytes);
  }
}

// Why a piece is not one byte of the byte-set text: what the lenient
// reading made of it.
std::string WhyNotDecimal(const PieceFault& fault) {
  const std::string value = std::to_string(static_cast<std::int32_t>(fault.value));
  switch (fault.kind) {
    case PieceFault::Kind::kNoNumber:
      return "it holds no number";
    case PieceFault::Kind::kTextAfterNumber:
      return "more follows its number " + value + ", and only ',' separates numbers";
    case PieceFault::Kind::kOutOfRange:
      return "its number is outside 1 to 255 (read as " + value + ")";
    case PieceFault::Kind::kZero:
      break;
  }
  return "0 stands for a zero byte, which no text holds";
}

// Why a piece is not one byte of another form, which reads nothing of it.
std::string WhyNotInForm(const PieceFault& fault, Form form) {
  switch (fault.kind) {
    case PieceFault::Kind::kNoNumber:
      return "it holds none of the form's bytes";
    case PieceFault::Kind::kTextAfterNumber:
      return "more follows its byte";
    case PieceFault::Kind::kOutOfRange:
      if (form == Form::kSigned) {
        return "its number is outside -128 to 127 (read as " +
               std::to_string(static_cast<std::int32_t>(fault.value)) + ")";
      } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(fault.value));
        return "its number is past 0xff (read as " + std::string(hex) + ")";
      }
    case PieceFault::Kind::kZero:
      break;
  }
  return "it stands for a zero byte, which no text holds";
}

}  // namespace

std::string DescribePiece(const PieceFault& fault, Form form, encodings::CodePage* codePage) {
  // Quoted as file names are, so that a line break in it cannot split the
  // message; a long piece by its start.
  const std::string shown = codePage != nullptr ? InUtf8(*codePage, fault.start) : fault.start;
  std::string piece = "the piece " + QuoteName(shown);
  if (fault.length > fault.start.size()) {
    piece += "... (" + std::to_string(fault.length) + " bytes)";
  }
  piece += codePage != nullptr ? " at character " + std::to_string(fault.character + 1)
                               : " at offset " + std::to_string(fault.offset);
  if (form == Form::kDecimal) return piece + " is not one byte: " + WhyNotDecimal(fault);
  return piece + " is not one byte of --form " + std::string(FactsOf(form).name) + ": " +
         WhyNotInForm(fault, form);
}

std::string FormHintText(Form looksLike) {
  std::string_view like;
  switch (looksLike) {
    case Form::kDecimal:
      return "";
    case Form::kSigned:
      like = "Java's signed bytes";
      break;
    case Form::kHex:
      like = "a hex dump";
      break;
    case Form::k0x:
      like = "an array of 0x numbers";
      break;
    case Form::kEscape:
      like = "\\x escapes";
      break;
  }
  return "; the text looks like " + std::string(like) + ": --form " +
         std::string(FactsOf(looksLike).name) + " reads it";
}

}  // namespace plimsett::cli
