#include "cli/command_line.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "cli/code_page_words.h"
#include "cli/failure.h"
#include "encodings/code_pages.h"

namespace plimsett::cli {

namespace {

// The summary of the manual page: a screen. What differs on Windows is
// where the manual is, and how text reaches a console.
constexpr std::string_view kUsage =
    R"(Usage: bytesettext encode [FILE] [-o OUT] [--code-page N]
       bytesettext decode [FILE] [-o OUT] [--code-page N] [--strict] [-q]
encode writes the byte-set text of FILE, the decimal value of each of its
bytes ("abc" gives 97,98,99); decode reads one as leniently as Plimsett's
window, writes the bytes it stands for and warns of pieces not read as one
byte. FILE (none or "-": standard input) is read byte for byte; the result
goes to standard output (at a terminal encode ends it with a line break).

  -o, --output=OUT  replace OUT with the result, in one step and only once
                    the whole conversion has succeeded. OUT may be FILE.
      --code-page=N the text and the byte-set text are UTF-8 (UTF-16 after
                    its byte-order mark), the numbers the bytes of code
                    page N; decode reads them in N as its window would
                    (full-width digits in @FULL_WIDTH_CODE_PAGES@ only).
                      $ printf '中文abc' | bytesettext encode --code-page 936
                      214,208,206,196,97,98,99
      --list-code-pages  list the code pages N can be, number and name
      --strict      decode: refuse a piece not read as exactly one byte
                    ("hello", "97 98", "256", "-1", "0"), naming it.
  -q, --quiet       no warning (failures are still reported)
  -h, --help        show this help and exit
      --version     show the version and exit

Exit status: 0 done; 1 a file or stream could not be read or written, or
too little memory; 2 the input holds what cannot be converted (a zero byte;
a piece --strict refuses; with --code-page N a character N has no form
for, input that is no UTF-8 or UTF-16, decoded bytes that are no text of
N); 64 the command line is wrong; 141 a pipe's reader went away.
)"
#ifdef _WIN32
    R"(
At a console, text shows whatever the console's code page. Redirected to a
file or a pipe, the result is its bytes, and messages and this help as
UTF-8. What a stop leaves, what a replaced file keeps, names and devices:
README.txt beside bytesettext.exe.
)";
#else
    R"(
Stops, replaced files, devices, pipes, Windows: man bytesettext (after make
install or from the Debian package), docs/bytesettext.1.scd in the sources,
README.txt in the release zip.
)";
#endif

constexpr std::string_view kVersion = "bytesettext (Plimsett) " PLIMSETT_VERSION "\n";

[[noreturn]] void FailUsage(const std::string& reason) {
  throw Failure(kExitUsage, reason + " (see 'bytesettext --help')");
}

std::size_t ParseChunkSize(std::string_view text) {
  std::size_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size() || size == 0 ||
      size > kMaxChunkSize) {
    FailUsage("--chunk-size takes a number of bytes from 1 to " + std::to_string(kMaxChunkSize));
  }
  return size;
}

unsigned ParseCodePage(std::string_view text) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) {
    FailUsage("--code-page takes the number of a code page, such as 936, not '" +
              std::string(text) + "'");
  }
  if (encodings::FindCodePageRow(number) == nullptr) {
    FailUsage("code page " + std::to_string(number) + " is not supported");
  }
  return number;
}

Action ParseCommand(std::string_view word) {
  if (word == "encode") return Action::kEncode;
  if (word == "decode") return Action::kDecode;
  FailUsage("unknown command '" + std::string(word) + "': say encode or decode");
}

}  // namespace

Invocation ParseCommandLine(std::span<const char* const> arguments) {
  Invocation invocation;
  bool help = false;
  bool version = false;
  bool listCodePages = false;
  bool outputGiven = false;
  bool optionsEnded = false;
  std::vector<std::string_view> operands;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }

    // "--name=value", "--name value", "-oVALUE" and "-o VALUE".
    std::string_view name = argument;
    std::string_view attached;
    bool hasAttached = false;
    if (argument.starts_with("--")) {
      if (const auto equals = argument.find('='); equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        attached = argument.substr(equals + 1);
        hasAttached = true;
      }
    } else if (argument.starts_with("-o") && argument.size() > 2) {
      name = "-o";
      attached = argument.substr(2);
      hasAttached = true;
    }
    const auto value = [&]() -> std::string_view {
      if (hasAttached) return attached;
      if (i + 1 == arguments.size()) FailUsage(std::string(name) + " needs a value");
      return arguments[++i];
    };
    const auto flag = [&](bool& seen) {
      if (hasAttached) FailUsage(std::string(name) + " takes no value");
      seen = true;
    };

    if (name == "-h" || name == "--help") {
      flag(help);
    } else if (name == "--version") {
      flag(version);
    } else if (name == "--list-code-pages") {
      flag(listCodePages);
    } else if (name == "-o" || name == "--output") {
      if (outputGiven) FailUsage("only one output file can be given");
      outputGiven = true;
      invocation.output = value();
      if (invocation.output.empty()) FailUsage("the output file name is empty");
    } else if (name == "--code-page") {
      if (invocation.codePage != 0) FailUsage("only one code page can be given");
      invocation.codePage = ParseCodePage(value());
    } else if (name == "--strict") {
      flag(invocation.strict);
    } else if (name == "-q" || name == "--quiet") {
      flag(invocation.quiet);
    } else if (name == "--chunk-size") {
      // Not in the help: tests use it to put chunk boundaries where they
      // want them.
      invocation.chunkSize = ParseChunkSize(value());
    } else {
      FailUsage("unknown option '" + std::string(argument) + "'");
    }
  }

  if (help) return invocation;
  if (version) {
    invocation.action = Action::kVersion;
    return invocation;
  }
  if (listCodePages) {
    invocation.action = Action::kListCodePages;
    return invocation;
  }
  if (operands.empty()) FailUsage("say what to do: encode or decode");
  invocation.action = ParseCommand(operands[0]);
  if (invocation.strict && invocation.action != Action::kDecode) {
    FailUsage("--strict is for decode");
  }
  if (operands.size() > 2) FailUsage("unexpected argument '" + std::string(operands[2]) + "'");
  if (operands.size() == 2) invocation.input = operands[1];
  return invocation;
}

std::string_view UsageText() {
  static const std::string usage = WithCodePages(kUsage);
  return usage;
}
std::string_view VersionText() { return kVersion; }

}  // namespace plimsett::cli
