#include "cli/system/interruptible_read.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include "cli/system/platform.h"

namespace plimsett::cli {

#ifdef _WIN32

// A read of a pipe or a console opened without FILE_FLAG_OVERLAPPED (as
// standard input always is) waits in the system, and only
// CancelSynchronousIo, given the reading thread, ends the wait: the read
// then fails with ERROR_OPERATION_ABORTED.
// https://learn.microsoft.com/en-us/windows/win32/fileio/canceling-pending-i-o-operations
InterruptibleRead::InterruptibleRead(int fd, bool mayWait, Source source)
    : fd_(fd), mayWait_(mayWait), source_(std::move(source)) {
  HANDLE thread = nullptr;
  // CancelSynchronousIo needs THREAD_TERMINATE. Without the handle a read
  // is cut only when it returns.
  if (mayWait_ && DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                  &thread, THREAD_TERMINATE, FALSE, 0)) {
    thread_ = thread;
  }
}

InterruptibleRead::~InterruptibleRead() {
  if (thread_ != nullptr) CloseHandle(thread_);
}

bool InterruptibleRead::ReadyToRead() {
  const std::lock_guard lock(mutex_);
  if (cut_) return false;
  reading_ = true;
  return true;
}

long InterruptibleRead::Read(char* buffer, std::size_t size) {
  if (!ReadyToRead()) return kWasCut;
  // The read has ended once this goes, whether it returned or threw (a
  // typed character without a form).
  struct Ended {
    InterruptibleRead& reading;
    ~Ended() {
      const std::lock_guard lock(reading.mutex_);
      reading.reading_ = false;
    }
  };
  long got = 0;
  DWORD error = ERROR_SUCCESS;
  {
    const Ended ended{*this};
    got = source_ ? source_(buffer, size) : ReadSome(fd_, buffer, size);
    error = GetLastError();
  }
  if (cut_) return kWasCut;
  SetLastError(error);
  return got;
}

void InterruptibleRead::Cut() {
  cut_ = true;
  if (thread_ == nullptr) return;
  // Between ReadyToRead and the system's read there is nothing to cancel
  // yet (ERROR_NOT_FOUND): tried again until the read has begun, for a
  // while. A read that never can be cancelled (Wine's Unix pipes) keeps
  // saying so, and is left to return by itself.
  for (int attempt = 0; attempt < 100; ++attempt) {
    {
      const std::lock_guard lock(mutex_);
      if (!reading_) return;
    }
    if (CancelSynchronousIo(thread_) || GetLastError() != ERROR_NOT_FOUND) return;
    Sleep(1);
  }
}

#else

// The reading thread waits in poll for its input or for a byte on a pipe
// of its own, which Cut writes: no signal, so nothing is lost between a
// look at the flag and the wait.
InterruptibleRead::InterruptibleRead(int fd, bool mayWait, Source source)
    : fd_(fd), mayWait_(mayWait), source_(std::move(source)) {
  // Without the pipe (no descriptor left) a read is cut only when it returns.
  if (mayWait_ && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

InterruptibleRead::~InterruptibleRead() {
  for (const int end : wake_) {
    if (end >= 0) close(end);
  }
}

bool InterruptibleRead::ReadyToRead() {
  if (cut_) return false;
  if (wake_[0] < 0) return true;
  pollfd waited[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  while (poll(waited, 2, -1) < 0) {
    // Whatever else poll fails with, the read says it too.
    if (errno != EINTR) return true;
  }
  return waited[1].revents == 0 && !cut_;
}

long InterruptibleRead::Read(char* buffer, std::size_t size) {
  if (!ReadyToRead()) return kWasCut;
  const long got = source_ ? source_(buffer, size) : ReadSome(fd_, buffer, size);
  return cut_ ? kWasCut : got;
}

void InterruptibleRead::Cut() {
  cut_ = true;
  if (wake_[1] < 0) return;
  const char byte = 0;
  // A full pipe has been written to already.
  [[maybe_unused]] const ssize_t put = write(wake_[1], &byte, 1);
}

#endif

}  // namespace plimsett::cli
