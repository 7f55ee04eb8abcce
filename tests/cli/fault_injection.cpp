// Loaded into bytesettext with LD_PRELOAD by the tests, to see what it
// does where the system fails it in ways a test cannot arrange otherwise.
//   BYTESETTEXT_FAIL=fchmod or fsync   that call fails (EPERM, EIO)
//   BYTESETTEXT_TRACE=PATH             the calls that put the result on
//                                      disk are noted there, a line each
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Failing(const char* call) {
  const char* failing = std::getenv("BYTESETTEXT_FAIL");
  return failing != nullptr && std::strcmp(failing, call) == 0;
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

}  // namespace

extern "C" {

int fsync(int fd) {
  struct stat facts {};
  Note(fstat(fd, &facts) == 0 && S_ISDIR(facts.st_mode) ? "fsync folder\n" : "fsync file\n");
  if (Failing("fsync")) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int)>("fsync")(fd);
}

int fchmod(int fd, mode_t mode) {
  if (Failing("fchmod")) {
    errno = EPERM;
    return -1;
  }
  return Next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int rename(const char* from, const char* to) {
  Note("rename\n");
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  Note("rename\n");
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder,
                                                                       to);
}

}  // extern "C"
