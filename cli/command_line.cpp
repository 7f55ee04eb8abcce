#include "cli/command_line.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "encodings/code_page.h"
#include "cli/failure.h"

namespace plimsett::cli {

using encodings::IsSupportedCodePage;

namespace {

// What -o does, and what a stop or a closed pipe does to the output, on
// each system.
#ifdef _WIN32
constexpr std::string_view kOutputRules = R"(Output:
  OUT is replaced only once the whole conversion has succeeded: the result
  is written to a temporary file beside OUT, flushed to disk and renamed
  over OUT. OUT may be FILE itself. On any failure OUT keeps what it held
  and the temporary file is removed; so do Ctrl+C, Ctrl+Break, the console
  closing and even the program being ended outright (the file is marked
  to be deleted with its last handle until it takes OUT's place).
  A link at OUT is followed: the file it points to is replaced and the link
  kept. The new file keeps the old one's attributes (hidden, system, not
  indexed), creation time, access control list, alternate data streams
  and, where the program may give files away (as an administrator), its
  owner, as ReplaceFile would. A read-only OUT is refused. A file another
  program holds open cannot be replaced; one that looks at it for a moment
  is waited for.
  A device (NUL, CON, COM1) or pipe at OUT is written as the result comes.
  Output written through onto FILE itself (bytesettext encode F >> F) is
  refused before anything is read: use -o to convert a file in place.
  A pipe whose reader has gone ends the program at once and silently, with
  exit status 141.
)";
#else
constexpr std::string_view kOutputRules = R"(Output:
  OUT is replaced only once the whole conversion has succeeded: the result
  is written to a temporary file beside OUT, flushed to disk and renamed
  over OUT. OUT may be FILE itself. On any failure OUT keeps what it held
  and the temporary file is removed; so does every signal that would end
  the program (Ctrl+C, Ctrl+\, kill, the terminal closing, ulimit -t,
  SIGABRT, SIGSEGV, the real-time signals ...), which then ends it as the
  signal would. SIGKILL cannot be caught: where the file system allows
  (Linux's O_TMPFILE: ext4, XFS, Btrfs, tmpfs), the temporary file has no
  name until the result is complete, so even SIGKILL or a power cut leaves
  nothing; elsewhere (NFS, FAT, other systems) it is .OUT.XXXXXXXX from the
  start, and SIGKILL leaves it behind. The file size limit (ulimit -f) is
  a write error, as a full disk is.
  A link at OUT is followed: the file it points to is replaced and the link
  kept. The new file keeps the old one's permission bits and, where the
  system allows (as root), its owner and group; it is a new file, so other
  hard links, extended attributes and access control lists of the old one
  are not carried over. A read-only OUT is refused.
  A device or named pipe at OUT is written as the result comes. An OUT
  that names one of the program's open descriptors (/dev/stdout,
  /dev/fd/N, /proc/self/fd/N) is written through it, never replaced.
  Output written through onto FILE itself (bytesettext encode F >> F) is
  refused before anything is read: use -o to convert a file in place.
  A pipe whose reader has gone (bytesettext encode F | head -c10) ends the
  program at once and silently by SIGPIPE (status 141 in a shell), as it
  ends cat.
)";
#endif

constexpr std::string_view kUsageHead =
    R"(Usage: bytesettext encode [FILE] [-o OUT] [--code-page N]
       bytesettext decode [FILE] [-o OUT] [--code-page N] [--strict]

encode  writes the byte-set text of FILE: the decimal value of each of its
        bytes, separated by commas ("abc" gives 97,98,99).
decode  reads a byte-set text and writes the bytes it stands for, as
        leniently as the window does: pieces are cut at commas (not at
        blanks or line breaks), blanks before a number, a sign and
        full-width digits are taken, numbers wrap around at 32 bits, and 0
        or a piece that is no number gives no byte.

FILE is taken byte for byte as it stands, in whatever code page it was
saved; no conversion is applied on the way in or out unless --code-page
asks for one. Without FILE, or with "-", standard input is read. The
result goes to standard output.

Options:
  -o, --output=OUT  write the result to OUT instead
      --code-page=N the text is UTF-8 and the bytes are those of code page
                    N: encode turns FILE from UTF-8 into code page N first
                    (a UTF-8 byte-order mark at its start is skipped), and
                    decode writes the bytes it reads as code page N out as
                    UTF-8. With 936 encode gives the numbers the window
                    shows on a system whose ANSI code page is 936:
                      $ printf '中文abc' | bytesettext encode --code-page 936
                      214,208,206,196,97,98,99
                    N is one of 874, 932, 936, 949, 950, 1250 to 1258, or
                    65001 (UTF-8 itself: checked, then passed on as it is).
      --strict      decode only: refuse a piece that the lenient reading
                    would not take as exactly one byte: one with no
                    number ("hello"), with more after its number ("97 98",
                    "97;98"), or a number outside 1 to 255 ("256", "-1",
                    "0"). Blanks around a number, empty pieces and a final
                    comma are taken.
  -h, --help        show this help and exit
      --version     show the version and exit

)";

constexpr std::string_view kUsageTail = R"(
A text never holds a zero byte, and neither does a byte-set text, so both
commands stop at one with exit status 2 and name its offset (counted from
0). So does decode --strict at a piece it refuses, naming the piece and
the offset of its first byte. With --code-page nothing is guessed either:
a character that code page N has no form for, bytes that are no character
of it, and input to encode that is no UTF-8 stop the conversion with exit
status 2 and a line that names them (as U+XXXX, or the bytes in
hexadecimal) and their offset: in FILE for encode, among the decoded bytes
for decode. OUT is then left as it was. Standard output cannot be taken
back: it may already hold the result up to shortly before the place named
(the message says whether anything was written). Where the input holds
more than one of these, the first is named, wherever it is. Check the exit
status there, or use -o to get all or nothing.

On Windows FILE and OUT may be named in any characters and be of any
length. Text for a console shows as it is whatever the console's code
page: messages, this help, and the text decode writes (in the ANSI code
page, or UTF-8 with --code-page). Redirected to a file or a pipe, the
result is written as its bytes, untouched, and messages and this help as
UTF-8.

Exit status: 0 done; 1 a file or stream could not be read or written, or
too little memory; 2 the input holds what cannot be converted (see above);
64 the command line is wrong; 141 (SIGPIPE) a pipe's reader went away.
)";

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
  if (!IsSupportedCodePage(number)) {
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
  static const std::string usage =
      std::string(kUsageHead) + std::string(kOutputRules) + std::string(kUsageTail);
  return usage;
}
std::string_view VersionText() { return kVersion; }

}  // namespace plimsett::cli
