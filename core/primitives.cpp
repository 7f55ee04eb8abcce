/*
 * Value operations on Text and ByteSet that never reject their input: each builds a fresh result,
 * clamping positions and reading numbers only as far as digits go. SplitText and FoldFullWidth
 * step through a text a character at a time with detail::IsLeadByte, so a double-byte character's
 * second byte is never matched or folded on its own. TextToInt32 folds full-width forms first, so
 * full-width digits, signs and blanks read like their ASCII forms.
 */
#include "core/primitives.h"

#include <algorithm>
#include <limits>

#include "core/result_size.h"
#include "core/text_rules.h"

namespace plimsett {

namespace {

std::uint8_t ByteAt(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

}  // namespace

ByteSet TextBytes(std::string_view text) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
  return ByteSet(first, first + text.size());
}

std::int32_t ByteSetLength(const ByteSet& bytes) {
  // Counts are 32-bit by contract; a sequence longer than that cannot be
  // addressed by ByteSetMid anyway, so saturate rather than wrap negative.
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(bytes.size(), kMax));
}

ByteSet ByteSetMid(const ByteSet& bytes, std::int32_t start, std::int32_t length) {
  // 64-bit arithmetic: start - 1 and offset + count must not overflow for
  // extreme arguments.
  const auto size = static_cast<std::int64_t>(bytes.size());
  // With start 1-based, a start of 0 or below begins at the first byte and one past the end gives
  // an empty result; e.g. size 5, start 4, length 10 gives offset 3 and count min(10, 5 - 3) = 2.
  const std::int64_t offset = std::clamp<std::int64_t>(std::int64_t{start} - 1, 0, size);
  const std::int64_t count =
      std::min<std::int64_t>(std::max<std::int64_t>(length, 0), size - offset);
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  return ByteSet(first, first + static_cast<std::ptrdiff_t>(count));
}

std::uint8_t ReadByteValue(const ByteSet& bytes) { return bytes.empty() ? 0 : bytes.front(); }

Text ByteToDecimal(std::uint8_t value) {
  char digits[3];
  std::size_t n = 0;
  // Digits are written without leading zeros: 205 gives '2', 205 / 10 % 10 = 0 and '5', so "205";
  // 7 gives only "7".
  if (value >= 100) digits[n++] = static_cast<char>('0' + value / 100);
  if (value >= 10) digits[n++] = static_cast<char>('0' + value / 10 % 10);
  digits[n++] = static_cast<char>('0' + value % 10);
  return Text(digits, n);
}

Text ConcatTexts(std::initializer_list<std::string_view> texts) {
  // Views may share their bytes, so their sizes can add up past size_t.
  std::uint64_t total = 0;
  // Each size is added to the running total through WideSize, which stops at UINT64_MAX instead of
  // wrapping, so the check below still throws for any overflowing sum.
  for (std::string_view t : texts) total = detail::WideSize(t.size(), 1, total);
  Text result;
  if (total > result.max_size()) throw ResultTooLarge(total);
  result.reserve(static_cast<std::size_t>(total));
  for (std::string_view t : texts) result.append(t);
  return result;
}

TextList SplitText(std::string_view text, std::string_view separator) {
  TextList pieces;
  const std::size_t n = text.size();
  const std::size_t m = separator.size();
  // An empty text gives an empty list, not one empty piece; an empty separator gives the whole
  // text as a single piece.
  if (n == 0) return pieces;
  if (m == 0) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t p = 0;
  std::size_t s = 0;
  // Adjacent separators give empty pieces, but one at the very end leaves s == n, so no empty
  // piece follows it: "a,,b," split on "," gives "a", "" and "b".
  while (n - p >= m) {
    if (text.compare(p, m, separator) == 0) {
      pieces.emplace_back(text.substr(s, p - s));
      p += m;
      s = p;
    } else if (detail::IsLeadByte(ByteAt(text, p))) {
      // Separators are only looked for where a character begins, never at
      // the second byte of a double-byte character.
      if (p + 1 == n) break;
      p += 2;
    } else {
      p += 1;
    }
  }
  if (s != n) pieces.emplace_back(text.substr(s));
  return pieces;
}

Text FoldFullWidth(std::string_view text) {
  Text folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t b = ByteAt(text, i);
    if (!detail::IsLeadByte(b)) {
      folded.push_back(static_cast<char>(b));
      continue;
    }
    if (i + 1 == text.size()) break;  // a lone lead byte is dropped
    const std::uint8_t second = ByteAt(text, ++i);
    // FoldedByte gives 0 where the pair has no narrow form, and then both bytes are kept
    // unchanged.
    if (const std::uint8_t narrow = detail::FoldedByte(b, second); narrow != 0) {
      folded.push_back(static_cast<char>(narrow));
    } else {
      folded.push_back(static_cast<char>(b));
      folded.push_back(static_cast<char>(second));
    }
  }
  return folded;
}

std::int32_t TextToInt32(std::string_view text) {
  const Text t = FoldFullWidth(text);
  std::size_t i = 0;
  while (i < t.size() && detail::IsBlank(ByteAt(t, i))) ++i;
  bool negative = false;
  // At most one sign is taken after the blanks, and digits are read up to the first non-digit: "
  // -12x" gives -12, and "4294967297" wraps to 1.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // Unsigned arithmetic: the value wraps modulo 2^32 by definition.
  std::uint32_t value = 0;
  for (; i < t.size() && detail::IsDigit(ByteAt(t, i)); ++i) {
    value = value * 10 + static_cast<std::uint32_t>(t[i] - '0');
  }
  // "-2147483648" reads as 2147483648, whose negation modulo 2^32 is the same bit pattern and
  // casts to INT32_MIN.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

void IntArrayAppend(IntArray& array, std::int32_t value) { array.push_back(value); }

ByteSet IntArrayBytes(const IntArray& array) {
  ByteSet bytes;
  bytes.reserve(array.size() * 4);
  for (const std::int32_t element : array) {
    // Each element becomes four bytes, lowest first: 258 gives 02 01 00 00, and -1 gives FF FF FF
    // FF.
    const auto bits = static_cast<std::uint32_t>(element);
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
  }
  return bytes;
}

ByteSet ReplaceBytes(const ByteSet& source, const ByteSet& pattern, const ByteSet& replacement) {
  if (source.empty() || pattern.empty()) return source;
  const std::size_t k = pattern.size();
  ByteSet result;
  result.reserve(source.size());
  std::size_t p = 0;
  // Matches are taken left to right without overlap, scanning on past each replaced one: pattern
  // AA in AAA is replaced once and the last A copied.
  while (source.size() - p >= k) {
    if (std::equal(pattern.begin(), pattern.end(),
                   source.begin() + static_cast<std::ptrdiff_t>(p))) {
      result.insert(result.end(), replacement.begin(), replacement.end());
      p += k;
    } else {
      result.push_back(source[p++]);
    }
  }
  // The last bytes, fewer than the pattern's length, cannot begin a match and are copied
  // unchanged.
  result.insert(result.end(), source.begin() + static_cast<std::ptrdiff_t>(p), source.end());
  return result;
}

Text ByteSetToText(const ByteSet& bytes) {
  // The text ends at the first zero byte, dropping everything after it; with no zero, all bytes
  // are kept.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return Text(bytes.begin(), end);
}

}  // namespace plimsett
