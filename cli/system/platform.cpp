#include "cli/system/platform.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "cli/system/stops.h"
#ifdef _WIN32
#include "cli/system/system_answers.h"
#endif

namespace plimsett::cli {

namespace {

// _read and _write take an unsigned int count; read() and write() may
// return less than asked in any case, so capping is harmless.
constexpr std::size_t kMaxTransfer = INT_MAX / 2 + 1;

std::size_t Capped(std::size_t size) { return size < kMaxTransfer ? size : kMaxTransfer; }

}  // namespace

#ifdef _WIN32

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The C runtime's descriptor on `handle`, which it then owns.
int DescriptorOf(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return fd;
}

}  // namespace

void* OpenPath(const std::string& path, unsigned long access, unsigned long share,
               unsigned long disposition, unsigned long flags) {
  return CreateFileW(SystemPath(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

unsigned long PathAttributes(const std::string& path) {
  return GetFileAttributesW(SystemPath(path).c_str());
}

void PrepareProcess() {
  static constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                               STD_ERROR_HANDLE};
  for (int fd = 0; fd < 3; ++fd) {
    if (_get_osfhandle(fd) >= 0) continue;
    // Standard input for writing, the others for reading.
    const HANDLE null =
        CreateFileW(L"NUL", fd == 0 ? GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE) continue;
    const int opened = DescriptorOf(null, fd == 0 ? _O_WRONLY : _O_RDONLY);
    if (opened < 0) continue;
    if (opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
    SetStdHandle(kStandardHandles[fd], HandleOf(fd));
  }
  // The descriptors themselves, not _fileno(stdout): that is -2 for a
  // stream the process was started without, even once the descriptor has
  // been filled here, and _setmode(-2) ends the process through the
  // invalid-parameter handler
  // (https://learn.microsoft.com/cpp/c-runtime-library/reference/fileno,
  // https://learn.microsoft.com/cpp/c-runtime-library/reference/setmode).
  // Messages end in LF, as everything else the program writes.
  for (int fd = 0; fd < 3; ++fd) _setmode(fd, _O_BINARY);
  SetStopPolicy();
}

int OpenForReading(const std::string& path) {
  const HANDLE file = OpenPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == INVALID_HANDLE_VALUE) {
    // Which is all Windows says of a folder.
    if (GetLastError() == ERROR_ACCESS_DENIED) {
      const DWORD attributes = PathAttributes(path);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastError(ErrorOf(KnownError::kIsAFolder).code);
      }
    }
    return -1;
  }
  return DescriptorOf(file, _O_RDONLY);
}

long ReadSome(int fd, char* buffer, std::size_t size) {
  const HANDLE handle = HandleOf(fd);
  for (;;) {
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    const bool read = ReadFile(handle, buffer, static_cast<DWORD>(Capped(size)), &got, nullptr);
    const DWORD error = GetLastError();
    const DWORD type = GetFileType(handle);
    DWORD mode = 0;
    const bool console = type == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
    const auto pipeOpen = [&] {
      DWORD waiting = 0;
      return PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) != FALSE;
    };
    switch (ClassifyRead(read, got, error, type, console, pipeOpen)) {
      case ReadOutcome::kData:
        return static_cast<long>(got);
      case ReadOutcome::kEnd:
        return 0;
      case ReadOutcome::kNothing:
        continue;
      case ReadOutcome::kInterrupted:
        // The console handler is ending the process; should it not, the
        // input goes on.
        Sleep(10);
        continue;
      case ReadOutcome::kFailed:
        SetLastError(error);
        return -1;
    }
  }
}

long WriteSome(int fd, const char* data, std::size_t size) {
  DWORD put = 0;
  if (!WriteFile(HandleOf(fd), data, static_cast<DWORD>(Capped(size)), &put, nullptr)) return -1;
  return static_cast<long>(put);
}

int CloseFile(int fd) { return _close(fd); }

bool ArrivesInPieces(int fd) {
  const DWORD type = GetFileType(HandleOf(fd));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

bool HasMoreNow(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  DWORD waiting = 0;
  if (PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) return waiting > 0;
  // The writer has gone: the end has come.
  return GetLastError() == ERROR_BROKEN_PIPE;
}

bool IsBrokenPipe(SystemError error) { return ReaderHasGone(error.code); }

// Devices (NUL, NUL:, CON, COM1) and pipes are what opens but is no file on
// a disk. Opening a pipe takes one of its instances, so the handle opened
// here is the one written.
DirectOutput OpenDirectOutput(const std::string& path) {
  const HANDLE file =
      OpenPath(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
  if (file == INVALID_HANDLE_VALUE) {
    // A device name (CON without a console, COM9 without a port, a pipe
    // that is not there) is never a file to make: the system completes it
    // to \\.\NAME, whatever its length.
    const DWORD error = GetLastError();
    const bool device = FullSystemPath(path).starts_with(L"\\\\.\\");
    SetLastError(error);
    return {device ? DirectOutput::kFailed : DirectOutput::kReplace};
  }
  if (GetFileType(file) == FILE_TYPE_DISK) {
    CloseHandle(file);
    return {DirectOutput::kReplace};
  }
  const int fd = DescriptorOf(file, _O_WRONLY);
  return {fd < 0 ? DirectOutput::kFailed : DirectOutput::kOpened, fd};
}

bool SameRegularFile(int fd, int otherFd) {
  FileIdentity identities[2];
  const int fds[2] = {fd, otherFd};
  for (int i = 0; i < 2; ++i) {
    // -1: an output with no descriptor (the console's screen by name).
    if (fds[i] < 0) return false;
    const HANDLE handle = HandleOf(fds[i]);
    BY_HANDLE_FILE_INFORMATION facts{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &facts) ||
        (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return false;
    }
    FileIdentity& identity = identities[i];
    identity.shortVolume = facts.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow;
    // Refused before Windows 8 and by file systems that keep no such
    // identifier: the 64-bit index then.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
      identity.hasFileIdInfo = true;
      identity.volume = id.VolumeSerialNumber;
      std::memcpy(identity.id, id.FileId.Identifier, sizeof identity.id);
    }
  }
  return SameFile(identities[0], identities[1]);
}

#else

void PrepareProcess() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // As gnulib's stdopen: standard input for writing, the others for
    // reading. The lowest free descriptor is `fd` itself.
    const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  SetStopPolicy();
}

int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long ReadSome(int fd, char* buffer, std::size_t size) { return read(fd, buffer, Capped(size)); }

long WriteSome(int fd, const char* data, std::size_t size) { return write(fd, data, Capped(size)); }

int CloseFile(int fd) { return close(fd); }

bool ArrivesInPieces(int fd) {
  struct stat facts {};
  return fstat(fd, &facts) == 0 &&
         (S_ISFIFO(facts.st_mode) || S_ISCHR(facts.st_mode) || S_ISSOCK(facts.st_mode));
}

bool HasMoreNow(int fd) {
  pollfd wanted{fd, POLLIN, 0};
  return poll(&wanted, 1, 0) == 1;
}

bool IsBrokenPipe(SystemError error) { return error.code == EPIPE; }

namespace {

// The descriptor that `path` names through the system's folders of open
// descriptors (/proc/PID/fd, which /dev/fd, /dev/stdout and the like lead
// to), following links a step at a time: this process's own number N, -2
// for another process's, or -1 for a path that is no such thing.
int DescriptorNamedBy(std::string path) {
  const std::string self = "/proc/" + std::to_string(getpid()) + "/";
  for (int hops = 0; hops < 40; ++hops) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (char* real = realpath(folder.c_str(), nullptr); real != nullptr) {
      const std::string resolved = real;
      std::free(real);
      // /proc/PID/fd, or /proc/PID/task/TID/fd for /proc/thread-self/fd.
      if (resolved.starts_with("/proc/") && resolved.ends_with("/fd") && !name.empty()) {
        int number = -1;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
        if (error == std::errc() && end == name.data() + name.size()) {
          return resolved.starts_with(self) ? number : -2;
        }
      }
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof target) return -1;
    std::string next(target, static_cast<std::size_t>(length));
    if (!next.starts_with('/') && slash != std::string::npos) next.insert(0, path, 0, slash + 1);
    path = std::move(next);
  }
  return -1;
}

}  // namespace

DirectOutput OpenDirectOutput(const std::string& path) {
  const int descriptor = DescriptorNamedBy(path);
  if (descriptor >= 0) {
    if (fcntl(descriptor, F_GETFD) < 0) return {DirectOutput::kFailed};
    return {DirectOutput::kDescriptor, descriptor};
  }
  struct stat facts {};
  if (descriptor == -1 && (stat(path.c_str(), &facts) != 0 || S_ISREG(facts.st_mode))) {
    return {DirectOutput::kReplace};
  }
  // Another process's descriptor is opened anew, as `>` would.
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  return {fd < 0 ? DirectOutput::kFailed : DirectOutput::kOpened, fd};
}

bool SameRegularFile(int fd, int otherFd) {
  struct stat facts {};
  struct stat otherFacts {};
  return fstat(fd, &facts) == 0 && fstat(otherFd, &otherFacts) == 0 && S_ISREG(facts.st_mode) &&
         facts.st_dev == otherFacts.st_dev && facts.st_ino == otherFacts.st_ino;
}

#endif

}  // namespace plimsett::cli
