/*
 * Parses the arguments into an Invocation and builds the help, version and code-page texts. Each
 * option is split into a name and a value, whether given as one argument or two. Every misuse goes
 * through FailUsage, which throws a kExitUsage Failure. So a returned Invocation has passed all
 * checks. Once the loop ends, --help, then --version, then --list-code-pages take precedence, and
 * the operands are checked only when none of them was given. The help lists the forms and exit
 * statuses from their tables, so it follows any change to them.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/failure.h"
#include "core/forms.h"
#include "encodings/code_pages.h"

namespace plimsett::cli {

namespace {

// The summary of the manual page, for an 80 x 24 terminal: the exit
// statuses follow from their table. What differs on Windows is where the
// manual is.
constexpr std::string_view kUsage =
    R"(Usage: bytesettext encode [FILE] [-o OUT] [--code-page N]
       bytesettext decode [FILE] [-o OUT] [--code-page N] [--strict] [-q]
encode writes the byte-set text of FILE, its bytes as decimals ("abc" gives
97,98,99); decode reads one as leniently as Plimsett's window, writes the
bytes it stands for and warns of pieces not read as one byte. FILE (none or
"-": standard input) is read byte for byte; the result goes to standard output.
  -o, --output=OUT  replace OUT with the result once all of it has succeeded
      --code-page=N the text and the byte-set text are UTF-8, the numbers the
                    bytes of code page N (see --list-code-pages):
                      $ printf '中文abc' | bytesettext encode --code-page 936
                      214,208,206,196,97,98,99
      --list-code-pages  list the code pages N can be, number and name
)";
// Then the line of --form, from the table of forms, and the rest.
constexpr std::string_view kUsageRest =
    R"(      --strict      decode: refuse a piece not read as exactly one byte
  -q, --quiet       no warning (failures are still reported)
  -h, --help        show this help and exit
      --version     show the version and exit
)";

#ifdef _WIN32
constexpr std::string_view kManual =
    "The rest, and what differs on Windows: README.txt beside bytesettext.exe.\n";
#else
constexpr std::string_view kManual =
    "The whole contract: man bytesettext, or README.txt in the release's zip.\n";
#endif

// Words joined into lines of at most `width` columns.
std::string Wrapped(std::string_view text, std::size_t width) {
  std::string lines;
  std::size_t lineStart = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    // Greedy filling: a word goes on the current line only if the line, a space and the word fit
    // in `width`. With width 10 and "aaa bbb cccc", "aaa bbb" is 7 columns, and 7+1+4=12 > 10
    // moves "cccc" down. A word longer than `width` still gets a line of its own.
    if (lines.size() > lineStart && lines.size() - lineStart + 1 + word.size() > width) {
      lines += '\n';
      lineStart = lines.size();
    } else if (lines.size() > lineStart) {
      lines += ' ';
    }
    lines += word;
    // The last word has no space after it, so `end` equals the size and the min keeps
    // remove_prefix in range.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines + '\n';
}

// "decimal, signed, hex, 0x or escape", from the table of forms, the
// default first; `markDefault` says which it is.
std::string FormNames(bool markDefault) {
  std::string names;
  const auto forms = Forms();
  for (std::size_t i = 0; i < forms.size(); ++i) {
    names += std::string(forms[i].name) + (i == 0 && markDefault ? " (the default)" : "");
    // With forms a, b and c, index 0 adds ", " and index 1 adds " or ", giving "a, b or c". A
    // single form gets no separator.
    if (i + 2 < forms.size()) names += ", ";
    if (i + 2 == forms.size()) names += " or ";
  }
  return names;
}

std::string ExitStatusText() {
  std::string text = "Exit status:";
  for (const ExitStatusMeaning& each : kExitStatusMeanings) {
    // The first entry is set off by a space and the others by "; ", as in "Exit status: 0 ok; 1
    // ...".
    text += (each.status == kExitStatusMeanings[0].status ? " " : "; ") +
            std::to_string(each.status) + " " + std::string(each.meaning);
  }
  return Wrapped(text + ".", 79);
}

constexpr std::string_view kVersion = "bytesettext (Plimsett) " PLIMSETT_VERSION "\n";

[[noreturn]] void FailUsage(const std::string& reason) {
  throw Failure(kExitUsage, reason + " (see 'bytesettext --help')");
}

std::size_t ParseChunkSize(std::string_view text) {
  std::size_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // from_chars takes only decimal digits here: a sign, spaces or trailing text fail, and so does a
  // value too big for size_t. Zero is refused as a chunk size.
  if (error != std::errc() || end != text.data() + text.size() || size == 0 ||
      size > kMaxChunkSize) {
    FailUsage("--chunk-size takes a number of bytes from 1 to " + std::to_string(kMaxChunkSize));
  }
  return size;
}

unsigned ParseCodePage(std::string_view text) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must fill the whole argument; whether the code page exists is then decided by its
  // table.
  if (error != std::errc() || end != text.data() + text.size()) {
    FailUsage("--code-page takes the number of a code page, such as 936, not '" +
              std::string(text) + "'");
  }
  if (encodings::FindCodePageRow(number) == nullptr) {
    FailUsage("code page " + std::to_string(number) + " is not supported");
  }
  return number;
}

Form ParseForm(std::string_view name) {
  const std::optional<Form> form = FormNamed(name);
  if (!form) FailUsage("unknown form '" + std::string(name) + "': say " + FormNames(false));
  return *form;
}

Action ParseCommand(std::string_view word) {
  if (word == "encode") return Action::kEncode;
  if (word == "decode") return Action::kDecode;
  // FailUsage never returns, so the function needs no return after it.
  FailUsage("unknown command '" + std::string(word) + "': say encode or decode");
}

}  // namespace

Invocation ParseCommandLine(std::span<const char* const> arguments) {
  Invocation invocation;
  bool help = false;
  bool version = false;
  bool listCodePages = false;
  bool outputGiven = false;
  bool formGiven = false;
  bool optionsEnded = false;
  std::vector<std::string_view> operands;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" is an operand (standard input), as is everything after "--" and any argument not
    // starting with '-'.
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
      // Only the first '=' splits, so a value may hold '='. A flag written as "--strict=x" gets a
      // value and is then refused.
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
      // The next argument is taken as the value even when it starts with '-', and the increment
      // keeps the loop from reading it again.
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
      // Relies on 0 meaning no code page, as in Invocation's default.
      if (invocation.codePage != 0) FailUsage("only one code page can be given");
      invocation.codePage = ParseCodePage(value());
    } else if (name == "--form") {
      if (formGiven) FailUsage("only one form can be given");
      formGiven = true;
      invocation.form = ParseForm(value());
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

  // action still holds its default kHelp, so help is shown even when the rest of the line, such as
  // operands, would be refused.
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
  // This runs only after the command is known, since --strict may come before "decode" on the
  // line.
  if (invocation.strict && invocation.action != Action::kDecode) {
    FailUsage("--strict is for decode");
  }
  // Only the command and one FILE are allowed; the first extra operand is named.
  if (operands.size() > 2) FailUsage("unexpected argument '" + std::string(operands[2]) + "'");
  if (operands.size() == 2) invocation.input = operands[1];
  return invocation;
}

std::string UsageText() {
  // The --form line is built here, from the table of forms, between the two fixed parts of the
  // usage.
  return std::string(kUsage) + "      --form=NAME   bytes as " + FormNames(true) + "\n" +
         std::string(kUsageRest) + ExitStatusText() + std::string(kManual);
}
std::string_view VersionText() { return kVersion; }

std::string CodePageListText() {
  std::string list;
  for (const encodings::CodePageRow& row : encodings::CodePageRows()) {
    list += std::to_string(row.number) + " " + std::string(row.name) + "\n";
  }
  return list;
}

}  // namespace plimsett::cli
