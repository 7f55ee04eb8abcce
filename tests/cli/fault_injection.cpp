// Loaded into bytesettext with LD_PRELOAD by the tests, to see what it
// does where the system fails it in ways a test cannot arrange otherwise.
//   BYTESETTEXT_FAIL=CALL[,CALL...]    each call named fails:
//     fchmod        EPERM
//     fsync         EIO, for the file and its folder alike
//     fsync-folder  EIO, for a folder only
//     rename        EIO, renameat (the temporary file to its place)
//     linkat        EIO (an unnamed temporary file to a name)
//     O_TMPFILE     EOPNOTSUPP, as on a file system without unnamed files
//     fsync-throws  fsync throws an exception no caller expects
//     iconv_open    EINVAL, as where the C library has no such converter
//   BYTESETTEXT_TRACE=PATH             the calls that put the result on
//                                      disk are noted there, a line each
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Failing(std::string_view call) {
  const char* failing = std::getenv("BYTESETTEXT_FAIL");
  if (failing == nullptr) return false;
  std::string_view list = failing;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == call) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

void Note(const char* line) {
  const char* path = std::getenv("BYTESETTEXT_TRACE");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t written = write(fd, line, std::strlen(line));
  static_cast<void>(written);
  close(fd);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

extern "C" {

int fsync(int fd) {
  struct stat facts {};
  const bool folder = fstat(fd, &facts) == 0 && S_ISDIR(facts.st_mode);
  Note(folder ? "fsync folder\n" : "fsync file\n");
  if (Failing("fsync-throws")) throw std::runtime_error("an exception nobody expects");
  if (Failing("fsync") || (folder && Failing("fsync-folder"))) return Fail(EIO);
  return Next<int (*)(int)>("fsync")(fd);
}

int fchmod(int fd, mode_t mode) {
  if (Failing("fchmod")) return Fail(EPERM);
  return Next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int rename(const char* from, const char* to) {
  Note("rename\n");
  if (Failing("rename")) return Fail(EIO);
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  Note("rename\n");
  if (Failing("rename")) return Fail(EIO);
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder,
                                                                       to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  Note("link\n");
  if (Failing("linkat")) return Fail(EIO);
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from,
                                                                          toFolder, to, flags);
}

iconv_t iconv_open(const char* to, const char* from) {
  if (Failing("iconv_open")) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return Next<iconv_t (*)(const char*, const char*)>("iconv_open")(to, from);
}

int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && Failing("O_TMPFILE")) return Fail(EOPNOTSUPP);
  return Next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}

}  // extern "C"
