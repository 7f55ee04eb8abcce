// The operating-system calls bytesettext makes for its input and output, in
// one place so that everything else in cli/ reads the same on Linux and on
// Windows (those of replacing a file are ReplaceSite's, replace_site.h; the
// stop policy is stops.h's). The file calls keep the C convention: -1 (or
// false) on failure, the reason in LastSystemError().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/failure.h"
#ifdef _WIN32
#include "cli/system/system_path.h"
#endif

namespace plimsett::cli {

inline constexpr int kStandardInputFd = 0;
inline constexpr int kStandardOutputFd = 1;
inline constexpr int kStandardErrorFd = 2;

// Call first thing. A standard descriptor that the process was started
// without is opened on the null device, the wrong way round (standard
// output for reading), so that no file opened later takes its place and
// using it fails as it would have. The standard streams carry raw bytes
// (Windows would otherwise turn LF into CR LF and stop reading at Ctrl-Z).
// Then the stop policy (stops.h).
void PrepareProcess();

int OpenForReading(const std::string& path);
long ReadSome(int fd, char* buffer, std::size_t size);
long WriteSome(int fd, const char* data, std::size_t size);
int CloseFile(int fd);

// Whether reading `fd` may return less than asked long before its end
// (a pipe, a terminal, a console): what comes is converted as it comes.
bool ArrivesInPieces(int fd);
// For such a descriptor: whether something waits to be read from it now
// (or its end has come), so that reading it returns at once. A Windows
// console always says no.
bool HasMoreNow(int fd);

// Whether `error` says that the reader of a pipe has gone.
bool IsBrokenPipe(SystemError error);

// How an output file named on the command line is written.
struct DirectOutput {
  enum Kind {
    kReplace,     // a regular file or nothing yet: replaced (ReplacedFile)
    kDescriptor,  // one of this process's open descriptors (/dev/stdout,
                  // /dev/fd/N, /proc/self/fd/N): written through, not closed
    kOpened,      // a device or pipe, opened here: written directly
    kFailed,      // could not be opened: LastSystemError() says why
  } kind;
  int fd = -1;
};
DirectOutput OpenDirectOutput(const std::string& path);

// Whether the two open files are one and the same regular file.
bool SameRegularFile(int fd, int otherFd);

#ifdef _WIN32
// Every call that takes a path has it from SystemPath (system_path.h).
// CreateFileW with the program's path.
void* OpenPath(const std::string& path, unsigned long access, unsigned long share,
               unsigned long disposition, unsigned long flags);
// GetFileAttributesW with the program's path.
unsigned long PathAttributes(const std::string& path);
#endif

}  // namespace plimsett::cli
