// The handful of operating-system calls bytesettext makes, in one place so
// that everything else in cli/ reads the same on Linux and on Windows
// (those of a replaced output file are in replaced_file_*.cpp).
// The file calls keep the C convention: -1 (or false) and errno set.
#pragma once

#include <cstddef>
#include <string>

namespace plimsett::cli {

inline constexpr int kStandardInputFd = 0;
inline constexpr int kStandardOutputFd = 1;

// Call first thing. The standard streams carry raw bytes (Windows would
// otherwise turn LF into CR LF and stop reading at Ctrl-Z), and a write to
// a closed pipe or past the file size limit must come back as EPIPE or
// EFBIG instead of killing the process, so that it can be reported and the
// temporary file removed.
void PrepareProcess();

int OpenForReading(const std::string& path);
// Opens a file that exists and is not a regular file (a device, a pipe).
int OpenForWriting(const std::string& path);
long ReadSome(int fd, char* buffer, std::size_t size);
long WriteSome(int fd, const char* data, std::size_t size);
int CloseFile(int fd);

// What is at `path`, following links: nothing, a regular file, or anything
// else (a folder, a device, a pipe).
enum class FileKind { kMissing, kRegular, kOther };
FileKind LookUpFile(const std::string& path);

// Whether the two open files are one and the same regular file.
bool SameRegularFile(int fd, int otherFd);

}  // namespace plimsett::cli
