#include "cli/strict_reading.h"

#include "cli/failure.h"

namespace plimsett::cli {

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

std::string StrictReading::Describe() const {
  const PieceFault& fault = finder_.kept().front();
  // Quoted as file names are, so that a line break in it cannot split the
  // message; a long piece by its start.
  std::string piece = "the piece " + QuoteName(fault.start);
  if (fault.length > fault.start.size()) {
    piece += "... (" + std::to_string(fault.length) + " bytes)";
  }
  piece += " at offset " + std::to_string(fault.offset) + " is not one byte: ";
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
