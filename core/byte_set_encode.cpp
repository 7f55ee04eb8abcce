// Encoding: the exact length first, then the numbers in one pass.
#include <cstring>

#include "core/byte_set_text.h"
#include "core/byte_sums.h"
#include "core/comma_numbers.h"
#include "core/staged_result.h"

namespace plimsett {

namespace {

// Number of digits beyond the first over all bytes: (b >= 10) + (b >= 100).
std::size_t ExtraDigits(const std::uint8_t* p, std::size_t n) {
  using detail::ByteVector;
  return detail::SumOverBytes<2>(
      p, n,
      [](const ByteVector& x, ByteVector& lanes) {
        lanes -= reinterpret_cast<ByteVector>(x >= 10);
        lanes -= reinterpret_cast<ByteVector>(x >= 100);
      },
      [](std::uint8_t b) { return std::size_t{b >= 10} + std::size_t{b >= 100}; });
}

// Input slice of the one-shot path when it stages its output.
constexpr std::size_t kEncodeSlice = 8 * 1024;

// The length of the byte-set text of `text`, or ResultTooLarge past `limit`.
std::size_t CheckedEncodedLength(std::string_view text, std::size_t limit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return detail::EncodedSize(text.size(), ExtraDigits(bytes, text.size()), limit);
}

}  // namespace

std::size_t ByteSetTextEncoder::Encode(std::string_view chunk, char* out) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(chunk.data());
  const std::uint8_t* const end = in + chunk.size();
  char* o = out;
  if (in != end && !wroteAny_) {
    o = detail::WriteNumber(*in++, o);  // the very first has no comma
    wroteAny_ = true;
  }
  o = detail::WriteCommaNumbers(in, end, o);
  return static_cast<std::size_t>(o - out);
}

std::size_t EncodedLength(std::string_view text) {
  return CheckedEncodedLength(text, detail::kNoLimit);
}

void EncodeByteSetTextInto(std::string_view text, Text& out) {
  // Checked, so that a length that wraps around can never pass for room
  // enough in the buffer written in place.
  const std::size_t length = CheckedEncodedLength(text, out.max_size());
  ByteSetTextEncoder encoder;
  detail::WriteStaged<kEncodeSlice, ByteSetTextEncoder::MaxOutput(kEncodeSlice)>(
      text, length, out,
      [&encoder](std::string_view slice, char* room) { return encoder.Encode(slice, room); });
}

Text EncodeByteSetText(std::string_view text) {
  Text out;
  EncodeByteSetTextInto(text, out);
  return out;
}

}  // namespace plimsett
