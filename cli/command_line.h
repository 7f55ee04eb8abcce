// What the command line asks bytesettext to do.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/form.h"

namespace plimsett::cli {

// Input bytes converted per step. Memory use follows from it: one input
// chunk plus the most output a chunk can give (four times as much).
inline constexpr std::size_t kDefaultChunkSize = 64 * 1024;
inline constexpr std::size_t kMaxChunkSize = 1024 * 1024;

enum class Action { kEncode, kDecode, kHelp, kVersion, kListCodePages };

struct Invocation {
  Action action = Action::kHelp;
  std::string input = "-";   // "-" is standard input
  std::string output = "-";  // "-" is standard output
  std::size_t chunkSize = kDefaultChunkSize;
  // The code page of the bytes, the text outside being UTF-8; 0: none, the
  // bytes are the text.
  unsigned codePage = 0;
  // How the bytes are written: encode writes them so, decode reads them so.
  Form form = Form::kDecimal;
  // decode: refuse a piece that is not one number from 1 to 255.
  bool strict = false;
  // No warning on standard error (failures are still reported).
  bool quiet = false;
};

// `arguments` leaves out the program name. Throws Failure (kExitUsage)
// with a one-line reason when the command line makes no sense.
Invocation ParseCommandLine(std::span<const char* const> arguments);

// --help: the usage, the options and the exit statuses.
std::string UsageText();
std::string_view VersionText();
// --list-code-pages: a line for each code page --code-page takes, its number
// and its name, as iconv -l lists its names.
std::string CodePageListText();

}  // namespace plimsett::cli
