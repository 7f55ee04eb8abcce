// How bytesettext gives up: one line for standard error and an exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace plimsett::cli {

enum ExitStatus : int {
  kExitDone = 0,
  kExitInputOutput = 1,  // a file or stream could not be read or written
  kExitZeroByte = 2,     // the input holds a zero byte, which no text holds
  kExitRefused = 2,      // --code-page met what has no conversion
  kExitUsage = 64,       // the command line is wrong (as sysexits' EX_USAGE)
  // The shell's status for a process that SIGPIPE ended (128 + 13); on
  // Windows the program exits with it.
  kExitReaderGone = 141,
};

struct ExitStatusMeaning {
  int status;
  std::string_view meaning;
};

// What each exit status means, in the words --help says it in. The manual
// page and README.txt are written from this table (scripts/write-docs.py),
// and a test fails while they say otherwise.
inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {kExitDone, "done"},
    {kExitInputOutput, "a file or stream could not be read or written, or too little memory"},
    {kExitRefused,
     "the input holds what cannot be converted (a zero byte; a piece --strict refuses; with "
     "--code-page N a character N has no form for, input that is no UTF-8 or UTF-16, decoded "
     "bytes that are no text of N)"},
    {kExitUsage, "the command line is wrong"},
    {kExitReaderGone, "the program reading the output went away"},
};

class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

// What a failed system call left: errno on POSIX systems; on Windows the
// code of GetLastError(), which the C runtime's errno would blur (a folder
// opened as a file and a closed pipe both come out as other errors there).
struct SystemError {
  unsigned long code;
};

SystemError LastSystemError();

// Errors the program finds itself, as the system would have reported them.
enum class KnownError { kIsAFolder, kNameTooLong, kAllNamesTaken, kBadDescriptor, kInputOutput };
SystemError ErrorOf(KnownError known);

// The system's description of `error`.
std::string DescribeError(SystemError error);

// A failed system call on `what` (a quoted file name, or "standard
// output"): "cannot DOING WHAT: description".
[[noreturn]] void FailWith(const std::string& what, const char* doing, SystemError error);
[[noreturn]] inline void FailWithLastError(const std::string& what, const char* doing) {
  FailWith(what, doing, LastSystemError());
}

// A file name as messages show it: in single quotes, and where it holds a
// control character (a line break would split the message) or a quote,
// in the shell's quoting, as ls and coreutils' messages write it:
// 'a'$'\n''b'. Bytes of 128 and more are left as they are.
std::string QuoteName(std::string_view name);

}  // namespace plimsett::cli
