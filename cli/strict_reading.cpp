#include "cli/strict_reading.h"

#include <vector>

#include "cli/failure.h"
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

}  // namespace

StrictReading::StrictReading(encodings::CodePage* codePage) : codePage_(codePage) {
  if (codePage_ == nullptr) return;
  finder_.CountCharacters(codePage_->characterLengths(), codePage_->FourByteCodes());
}

std::size_t StrictReading::Check(std::string_view chunk, bool inputEnds) {
  finder_.Check(chunk);
  if (inputEnds) finder_.Finish();
  const std::uint64_t start = checked_;
  checked_ += chunk.size();
  if (!refused()) return chunk.size();
  // The refused piece may have begun in an earlier chunk.
  const std::uint64_t at = finder_.kept().front().offset;
  return at > start ? static_cast<std::size_t>(at - start) : 0;
}

void StrictReading::Count(std::string_view chunk, ByteSetTextDecoder::Sound sound) {
  finder_.Check(chunk.substr(0, sound.begin));
  finder_.SkipSound(chunk.substr(sound.begin, sound.end - sound.begin));
  finder_.Check(chunk.substr(sound.end));
}

std::string StrictReading::Describe() const {
  const PieceFault& fault = finder_.kept().front();
  // Quoted as file names are, so that a line break in it cannot split the
  // message; a long piece by its start.
  const std::string shown = codePage_ != nullptr ? InUtf8(*codePage_, fault.start) : fault.start;
  std::string piece = "the piece " + QuoteName(shown);
  if (fault.length > fault.start.size()) {
    piece += "... (" + std::to_string(fault.length) + " bytes)";
  }
  piece += codePage_ != nullptr ? " at character " + std::to_string(fault.character + 1)
                                : " at offset " + std::to_string(fault.offset);
  piece += " is not one byte: ";
  const std::string value = std::to_string(static_cast<std::int32_t>(fault.value));
  switch (fault.kind) {
    case PieceFault::Kind::kNoNumber:
      return piece + "it holds no number";
    case PieceFault::Kind::kTextAfterNumber:
      return piece + "more follows its number " + value + ", and only ',' separates numbers";
    case PieceFault::Kind::kOutOfRange:
      return piece + "its number is outside 1 to 255 (read as " + value + ")";
    case PieceFault::Kind::kZero:
      break;
  }
  return piece + "0 stands for a zero byte, which no text holds";
}

}  // namespace plimsett::cli
