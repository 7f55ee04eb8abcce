/*
 * Converts text between UTF-16 and the program's byte form, and inspects path text without calling
 * the system. NarrowFromUtf16 writes each UTF-16 pair or unit as UTF-8, so a lone surrogate is
 * kept as its own three-byte code point. WidenToUtf16 reads that form back and turns any byte
 * outside a well-formed sequence into U+FFFD. LeadOf's length and least code point drive both the
 * decoder and CutUtf8Sequence, which finds a sequence split by the end of a buffer.
 */
#include "cli/system/system_names.h"

namespace plimsett::cli {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length a sequence that starts with `lead` has, and the smallest code
// point it may carry (anything less is an overlong form); 0 for a byte
// that starts none.
struct Lead {
  std::size_t length;
  char32_t least;
};
Lead LeadOf(unsigned char lead) {
  if (lead < 0x80) return {1, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, 0x800};
  if (lead >= 0xF0 && lead <= 0xF4) return {4, 0x10000};
  return {0, 0};
}

}  // namespace

std::string NarrowFromUtf16(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    // Only a high unit followed by a low unit joins: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200
    // = 0x1F600; a surrogate without its partner is encoded as it stands.
    if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string WidenToUtf16(std::string_view narrow) {
  std::u16string out;
  out.reserve(narrow.size());
  const auto* p = reinterpret_cast<const unsigned char*>(narrow.data());
  for (std::size_t i = 0; i < narrow.size();) {
    const Lead lead = LeadOf(p[i]);
    bool whole = lead.length > 0 && i + lead.length <= narrow.size();
    // The lead byte keeps only its payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t c = lead.length == 1 ? p[i] : p[i] & (0x7F >> lead.length);
    for (std::size_t k = 1; whole && k < lead.length; ++k) {
      whole = (p[i + k] & 0xC0) == 0x80;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // A bad lead, a sequence cut short, a missing continuation byte, an overlong form or a value
    // past U+10FFFF each cost one byte and one U+FFFD, and decoding resumes at the next byte.
    // Encoded surrogates pass, so narrowed names round-trip.
    if (!whole || c < lead.least || c > 0x10FFFF) {
      out += kReplacement;
      ++i;
      continue;
    }
    // 0x1F600 splits into 0xD83D and 0xDE00, the reverse of the joining above.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += lead.length;
  }
  return out;
}

std::size_t CutUtf8Sequence(std::string_view text) {
  // A sequence is at most four bytes: look back over the last three for
  // the byte that starts it.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = LeadOf(byte).length;
    // Text ending E2 82: 82 is a continuation, E2 leads three bytes, and 3 > 2, so 2 bytes are
    // carried over. A finished sequence, or a byte that starts none, gives 0.
    return length > back ? back : 0;
  }
  return 0;
}

std::u16string LongPathForm(std::u16string_view full) {
  const auto separator = [&](std::size_t at) { return full.size() > at && full[at] == u'\\'; };
  const auto letter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  };
  // "\\?\", "\\.\" and the system's own "\??\" are taken as they are.
  if (full.starts_with(u"\\\\?\\") || full.starts_with(u"\\\\.\\") || full.starts_with(u"\\??\\")) {
    return std::u16string(full);
  }
  if (full.size() >= 3 && letter(full[0]) && full[1] == u':' && separator(2)) {
    return u"\\\\?\\" + std::u16string(full);
  }
  // "\\server\share": a server name, then a separator.
  if (separator(0) && separator(1) && full.size() > 2 && !separator(2)) {
    return u"\\\\?\\UNC\\" + std::u16string(full.substr(2));
  }
  return std::u16string(full);
}

bool NamesAStream(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  // "C:name", relative to drive C's current folder.
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Only a bare name loses a drive prefix, so "C:notes.txt" is no stream but "C:notes.txt:extra"
  // is.
  if (separator == std::string_view::npos && name.size() >= 2 && letter(name[0]) &&
      name[1] == ':') {
    name.remove_prefix(2);
  }
  return name.find(':') != std::string_view::npos;
}

}  // namespace plimsett::cli
