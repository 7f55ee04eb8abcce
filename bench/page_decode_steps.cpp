// The steps of the web page's decode in code page 936, each timed alone,
// as the page's module runs them, compiled to WebAssembly (the web build's
// page_decode_steps target). The text is the one bench/page-speed.js
// times: 32 MiB of 60% ASCII and 40% Chinese (by bytes), its byte-set text
// in 936 decoded about 4 MiB at a time. bench/page-module-speed.js times
// the module's whole decode the same way.
//
//   node bench/run_wasm_timing.js build/web/page_decode_steps.wasm
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_set_text.h"
#include "encodings/ascii_runs.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace {

using plimsett::ByteSetTextDecoder;
using plimsett::encodings::SystemCodePage;
using Clock = std::chrono::steady_clock;

// 60% ASCII and 40% Chinese by bytes, in lines of CR LF: the text of
// bench/page-speed.js.
std::string SampleText(std::size_t size) {
  constexpr std::string_view kUnit =
      "Plimsett converts 1234567890 \u6587\u672C\u578B\u5B57\u8282\u96C6\u8F6C\u6362"
      "\u6D4B\u8BD5\r\n";
  std::string text;
  text.reserve(size + kUnit.size());
  while (text.size() < size) text += kUnit;
  return text;
}

// A step's time over a whole pass, the best of the passes.
struct Step {
  const char* name;
  double pass = 0;
  double best = 1e9;
  void EndPass() {
    best = std::min(best, pass);
    pass = 0;
  }
};

template <typename F>
void Time(Step& step, F f) {
  const auto start = Clock::now();
  f();
  step.pass += std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  SystemCodePage page(*plimsett::encodings::FindCodePageRow(936));
  const std::string text = SampleText(32u << 20);
  // The text in 936; characters without a form are left out.
  std::string bytes(text.size(), '\0');
  bytes.resize(page.FromUtf8(text, bytes.data()).written);
  std::printf("text %zu bytes, in 936 %zu\n", text.size(), bytes.size());

  // The byte-set text is made a chunk at a time, for each pass again: the
  // whole of it does not fit beside the rest here.
  constexpr std::size_t kBytesChunk = 1200u << 10;  // about 4 MiB of byte-set text
  Step plain{"plain ASCII found (PlainAsciiPrefix)"};
  Step copy{"plain ASCII copied (memcpy)"};
  Step scan{"UTF-8 check of the input (ScanUtf8)"};
  Step zeros{"search for zeros (find)"};
  Step toPage{"input to the code page (FromUtf8)"};
  Step count{"characters counted (CountUtf8Characters)"};
  Step decode{"byte-set decoding (ByteSetTextDecoder)"};
  Step toUtf8{"code page to UTF-8 (ToUtf8)"};
  std::vector<char> chunk(plimsett::ByteSetTextEncoder::MaxOutput(kBytesChunk));
  std::vector<char> staged(chunk.size());
  std::vector<char> decoded(ByteSetTextDecoder::MaxOutput(chunk.size()) + 8);
  std::vector<char> utf8(3 * decoded.size());
  std::size_t checksum = 0;
  // And the conversion an encode makes, for comparison.
  Step encodeToPage{"(an encode's text to the code page: FromUtf8)"};
  std::vector<char> encoded(4u << 20);
  for (int run = 0; run < 5; ++run) {
    for (std::size_t at = 0; at < text.size(); at += encoded.size()) {
      std::string_view piece = std::string_view(text).substr(at, encoded.size());
      while (!piece.empty() && (static_cast<unsigned char>(piece.back()) & 0xC0) == 0x80) {
        piece.remove_suffix(1);
      }
      if (!piece.empty()) piece.remove_suffix(1);  // a whole character at the end
      Time(encodeToPage, [&] { checksum += page.FromUtf8(piece, encoded.data()).written; });
    }
    encodeToPage.EndPass();
  }
  for (int run = 0; run < 5; ++run) {
    plimsett::ByteSetTextEncoder encoder;
    ByteSetTextDecoder decoder;
    for (std::size_t at = 0; at < bytes.size(); at += kBytesChunk) {
      const std::string_view in(
          chunk.data(),
          encoder.Encode(std::string_view(bytes).substr(at, kBytesChunk), chunk.data()));
      Time(plain, [&] {
        checksum += plimsett::encodings::detail::PlainAsciiPrefix(
            reinterpret_cast<const unsigned char*>(in.data()), in.size());
      });
      Time(copy, [&] { std::memcpy(staged.data(), in.data(), in.size()); });
      Time(scan, [&] { checksum += plimsett::encodings::ScanUtf8(in).valid; });
      Time(zeros, [&] { checksum += in.find('\0'); });
      Time(toPage, [&] { checksum += page.FromUtf8(in, staged.data()).written; });
      Time(count, [&] { checksum += plimsett::encodings::CountUtf8Characters(in); });
      std::size_t n = 0;
      Time(decode, [&] { n = decoder.Decode(in, decoded.data()); });
      // A chunk may end inside a character: an odd run of lead bytes at
      // its end leaves the last one out.
      std::size_t leads = 0;
      while (leads < n && page.IsLeadByte(static_cast<unsigned char>(decoded[n - 1 - leads]))) {
        ++leads;
      }
      const std::string_view whole(decoded.data(), n - leads % 2);
      Time(toUtf8, [&] { checksum += page.ToUtf8(whole, utf8.data()).written; });
    }
    for (Step* step : {&plain, &copy, &scan, &zeros, &toPage, &count, &decode, &toUtf8})
      step->EndPass();
  }
  std::printf("(checksum %zu)\nbest of five passes:\n", checksum);
  for (const Step* step : {&plain, &copy, &scan, &zeros, &toPage, &count, &decode, &toUtf8}) {
    std::printf("  %-44s %6.1f ms\n", step->name, step->best * 1000);
  }
  std::printf("  %-44s %6.1f ms\n", encodeToPage.name, encodeToPage.best * 1000);
  // A byte-set text is plain ASCII, which the module finds in one pass and
  // decodes where it lies; any other input goes through the four steps
  // after the copy.
  std::printf(
      "  %-44s %6.1f ms\n  %-44s %6.1f ms\n", "plain ASCII's way: found, decoded",
      (plain.best + decode.best + toUtf8.best) * 1000,
      "the general way: checked, searched, converted",
      (scan.best + zeros.best + toPage.best + count.best + decode.best + toUtf8.best) * 1000);
  return 0;
}
