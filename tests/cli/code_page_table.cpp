// code_page_table N: what this build's --code-page conversions give, as a
// table, for comparing the builds. Built natively and for Windows from the
// very files bytesettext converts with.
//
//   code_page_table --supported   the code pages --code-page takes
//   code_page_table N             the table of code page N:
//   code_page_table --system N    the same from the code page's own
//                                 conversion of a stretch alone, without
//                                 the stream (for builds without
//                                 exceptions, such as WebAssembly)
//
// "decode": every sequence of one and of two bytes, decoded alone, and the
// decoded text encoded again:
//     D6D0 =E4B8AD =D6D0
//     D6 !byte D6 at offset 0 is no character of code page 936
// "encode": every Unicode scalar value encoded alone, as runs of
// characters whose codes go up by one with them, or that have none (the
// first of such a run is also put through the stream, whose refusal must
// name it):
//     U+4E00-U+4E00 D2BB-D2BB
//     U+0080-U+00A3 none
// UTF-8 (65001) is checked by the same portable code on every build, so its
// decode lines also say where that code and the system's own UTF-8 decoder
// (MultiByteToWideChar on Windows, iconv elsewhere) disagree on whether
// the bytes are UTF-8: comparing the builds then compares each with its
// system.
//     C0AF !byte C0 at offset 0 is not UTF-8 system:accepts
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"
#include "encodings/utf8.h"
#include "tests/support/hex.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#elif !defined(__wasi__)
#include <iconv.h>
#endif

namespace plimsett::encodings {
namespace {

using test_support::Hex;

// "=" and the hexadecimal of the result, or "!" and the refusal.
template <typename Converter>
std::string Convert(CodePage& codePage, std::string_view input, std::string* result = nullptr) {
  Converter converter(codePage);
  std::string out(converter.MaxOutput(input.size()), '\0');
  try {
    std::size_t size = 0;
    if constexpr (requires { converter.Encode(input, out.data()); }) {
      size = converter.Encode(input, out.data());
    } else {
      size = converter.Decode(input, out.data());
    }
    converter.Finish();
    out.resize(size);
  } catch (const Unconvertible& refusal) {
    return std::string("!") + refusal.what();
  }
  if (result != nullptr) *result = out;
  return "=" + Hex(out);
}

// The same from the code page's own conversion of a stretch alone (no
// stream): "!" and where it refused, or "!cut" for a character that the end
// cuts off.
std::string ConvertAlone(CodePageForm& form, std::string_view input, bool decode,
                         std::string* result = nullptr) {
  std::string out(3 * input.size() + 16, '\0');
  std::size_t written = 0;
  if (decode) {
    if (form.CutOff(input) != 0) return "!cut";
    const DecodeStep step = form.ToUtf8(input, out.data());
    if (step.bad != 0) return "!at " + std::to_string(step.read);
    if (step.read < input.size()) return "!cut";
    written = step.written;
  } else {
    const Converted converted = form.FromUtf8(input, out.data());
    if (converted.refusedAt != kNothingRefused) return "!at " + std::to_string(converted.refusedAt);
    written = converted.written;
  }
  out.resize(written);
  if (result != nullptr) *result = out;
  return "=" + Hex(out);
}

// Whether the system's own decoder takes `bytes` as UTF-8, whole; nullopt
// for a build whose system has no decoder of its own (WebAssembly).
std::optional<bool> SystemTakesAsUtf8(std::string_view bytes) {
#if defined(_WIN32)
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                             static_cast<int>(bytes.size()), nullptr, 0) > 0;
#elif defined(__wasi__)
  (void)bytes;
  return std::nullopt;
#else
  static const iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char16_t wide[8];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(wide);
  std::size_t outLeft = sizeof wide;
  return iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
         inLeft == 0;
#endif
}

// `convert(bytes, decode, &result)` gives "=" and the result, or "!" and why not.
// With `askSystemAboutUtf8` (code page 65001, whose check is the program's
// own), a line also says where the system's own decoder disagrees.
template <typename Converter>
void PrintDecodeTable(Converter convert, bool askSystemAboutUtf8) {
  std::printf("decode\n");
  for (unsigned length = 1; length <= 2; ++length) {
    for (unsigned value = 0; value < (1u << (8 * length)); ++value) {
      std::string bytes;
      if (length == 2) bytes += static_cast<char>(value >> 8);
      bytes += static_cast<char>(value & 0xFF);
      std::string text;
      std::string line = Hex(bytes) + " " + convert(bytes, true, &text);
      const bool decoded = line.find('=') != std::string::npos;
      if (decoded) line += " " + convert(text, false, nullptr);
      if (askSystemAboutUtf8) {
        const std::optional<bool> takes = SystemTakesAsUtf8(bytes);
        if (takes && *takes != decoded) line += decoded ? " system:refuses" : " system:accepts";
      }
      std::printf("%s\n", line.c_str());
    }
  }
}

// The bytes of `character` in the code page, from its own conversion of a
// stretch, or nullopt. Asked without the stream, whose refusals cost an
// exception each.
std::optional<std::string> FormOf(CodePageForm& form, char32_t character) {
  char utf8[4];
  const std::string_view text(utf8, EncodeUtf8(character, utf8));
  char bytes[16];
  const Converted converted = form.FromUtf8(text, bytes);
  if (converted.refusedAt != kNothingRefused) return std::nullopt;
  return std::string(bytes, converted.written);
}

// Prints the refusal of the stream for `character` unless it is the usual
// one, which names the character and its offset.
void CheckRefusal(CodePage& codePage, char32_t character) {
  char utf8[5] = {'A'};
  const std::size_t length = 1 + EncodeUtf8(character, utf8 + 1);
  const std::string result = Convert<CodePageEncoder>(codePage, std::string_view(utf8, length));
  char expected[80];
  std::snprintf(expected, sizeof expected, "!U+%04X at offset 1 has no form in code page %u",
                static_cast<unsigned>(character), codePage.number());
  if (result != expected) std::printf("U+%04X %s\n", unsigned(character), result.c_str());
}

void PrintEncodeTable(CodePage& codePage, bool checkRefusals) {
  std::printf("encode\n");
  // The run at hand: its first and last characters, and their forms.
  char32_t first = 0;
  char32_t last = 0;
  std::optional<std::string> firstForm;
  std::optional<std::string> lastForm;
  const auto code = [](const std::string& form) { return std::stoll(Hex(form), nullptr, 16); };
  const auto flush = [&] {
    std::printf("U+%04X-U+%04X %s\n", unsigned(first), unsigned(last),
                firstForm ? (Hex(*firstForm) + "-" + Hex(*lastForm)).c_str() : "none");
  };
  for (char32_t character = 0; character < 0x110000; ++character) {
    if (character >= 0xD800 && character < 0xE000) continue;
    const std::optional<std::string> form = FormOf(codePage.form(), character);
    const bool goesOn =
        character > 0 && character == last + 1 && form.has_value() == lastForm.has_value() &&
        (!form || (form->size() == lastForm->size() && code(*form) == code(*lastForm) + 1));
    if (!goesOn) {
      if (character > 0) flush();
      first = character;
      firstForm = form;
      if (!form && checkRefusals) CheckRefusal(codePage, character);
    }
    last = character;
    lastForm = form;
  }
  flush();
}

int Run(int argc, char** argv) {
  const bool systemAlone = argc == 3 && std::string_view(argv[1]) == "--system";
  if (argc != 2 && !systemAlone) {
    std::fprintf(stderr, "usage: code_page_table --supported | [--system] N\n");
    return 2;
  }
  const std::string_view argument = argv[argc - 1];
  if (argument == "--supported") {
    for (const CodePageRow& row : CodePageRows()) std::printf("%u\n", row.number);
    return 0;
  }
  try {
    CodePage codePage(static_cast<unsigned>(std::strtoul(argv[argc - 1], nullptr, 10)));
    std::printf("code page %u\n", codePage.number());
    if (systemAlone) {
      // UTF-8 is checked by the same portable code on every build.
      if (codePage.row().kind == CodePageKind::kUtf8) return 0;
      PrintDecodeTable(
          [&](std::string_view bytes, bool decode, std::string* result) {
            return ConvertAlone(codePage.form(), bytes, decode, result);
          },
          false);
    } else {
      PrintDecodeTable(
          [&](std::string_view bytes, bool decode, std::string* result) {
            return decode ? Convert<CodePageDecoder>(codePage, bytes, result)
                          : Convert<CodePageEncoder>(codePage, bytes, result);
          },
          codePage.row().kind == CodePageKind::kUtf8);
    }
    PrintEncodeTable(codePage, !systemAlone);
  } catch (const CodePageUnavailable& failure) {
    std::fprintf(stderr, "code_page_table: %s\n", failure.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace plimsett::encodings

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return plimsett::encodings::Run(argc, argv);
}
