/*
 * Each call here wraps one operating-system call for Windows or for POSIX, chosen at compile time,
 * with the same signature on both. Reads and writes are capped in size and may return less than
 * asked, so callers loop until done. Results keep the C convention of -1 or false. LookUpFile and
 * SameRegularFile let callers tell regular files, which get replaced, from devices and pipes,
 * which are written directly.
 */
#include "cli/platform.h"

#include <climits>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "cli/system_path.h"
#else
#include <unistd.h>
#endif

namespace plimsett::cli {

namespace {

// _read and _write take an unsigned int count; read() and write() may
// return less than asked in any case, so capping is harmless.
constexpr std::size_t kMaxTransfer = INT_MAX / 2 + 1;

// With a 32-bit int, kMaxTransfer is 1073741824, so a 3 GiB request moves at most 1 GiB per call.
std::size_t Capped(std::size_t size) { return size < kMaxTransfer ? size : kMaxTransfer; }

}  // namespace

#ifdef _WIN32

void PrepareProcess() {
  // Only the standard streams are switched; files opened here ask for _O_BINARY themselves.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

int OpenForReading(const std::string& path) {
  return _wopen(SystemPath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenForWriting(const std::string& path) {
  // Without _O_CREAT a missing path fails here instead of being created.
  return _wopen(SystemPath(path).c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
}

long ReadSome(int fd, char* buffer, std::size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(Capped(size)));
}

long WriteSome(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(Capped(size)));
}

int CloseFile(int fd) { return _close(fd); }

// (The C runtime's _wstat64 refuses the "\\?\" form of a long path.)
FileKind LookUpFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &facts)) {
    return FileKind::kMissing;
  }
  // A device, or anything else that is not a folder, counts as regular here.
  return (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kOther
                                                                   : FileKind::kRegular;
}

bool SameRegularFile(int fd, int otherFd) {
  BY_HANDLE_FILE_INFORMATION facts[2];
  const int fds[2] = {fd, otherFd};
  for (int i = 0; i < 2; ++i) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fds[i]));
    // A pipe, console or folder is not a regular disk file, so the answer is false.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &facts[i]) ||
        (facts[i].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return false;
    }
  }
  // Volume serial number and file index together identify one file, much as st_dev and st_ino do.
  return facts[0].dwVolumeSerialNumber == facts[1].dwVolumeSerialNumber &&
         facts[0].nFileIndexHigh == facts[1].nFileIndexHigh &&
         facts[0].nFileIndexLow == facts[1].nFileIndexLow;
}

#else

void PrepareProcess() {
  // Ignored signals turn a write to a closed pipe into EPIPE and a write past the size limit into
  // EFBIG.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int OpenForWriting(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

long ReadSome(int fd, char* buffer, std::size_t size) { return read(fd, buffer, Capped(size)); }

long WriteSome(int fd, const char* data, std::size_t size) { return write(fd, data, Capped(size)); }

int CloseFile(int fd) { return close(fd); }

FileKind LookUpFile(const std::string& path) {
  struct stat facts {};
  // Every stat failure, not only a missing file, is reported as kMissing.
  if (stat(path.c_str(), &facts) != 0) return FileKind::kMissing;
  return S_ISREG(facts.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

bool SameRegularFile(int fd, int otherFd) {
  struct stat facts {};
  struct stat otherFacts {};
  // Only the first file is checked for S_ISREG; a matching device and inode means both are the
  // same file.
  return fstat(fd, &facts) == 0 && fstat(otherFd, &otherFacts) == 0 && S_ISREG(facts.st_mode) &&
         facts.st_dev == otherFacts.st_dev && facts.st_ino == otherFacts.st_ino;
}

#endif

}  // namespace plimsett::cli
