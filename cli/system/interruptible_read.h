// Reading that another thread can cut short. The conversion's second
// thread, which writes, fails while the first may be waiting for input
// that does not come (a pipe that stays open: `tail -f log | bytesettext
// encode -o OUT` on a full disk); the failure must end the program then,
// not once more input comes. So the second thread cuts the first one's
// read short, and the first thread then reports the failure as always:
// the same message, the same clean-up.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>

namespace plimsett::cli {

class InterruptibleRead {
 public:
  // How `fd` is read where ReadSome (platform.h) is not the way: a console,
  // read as typed text (console.h). It answers as ReadSome does.
  using Source = std::function<long(char* buffer, std::size_t size)>;

  // Reads `fd` on the thread that makes it, through `source` where there
  // is one. `mayWait`: reading it may wait for more to come (a pipe, a
  // terminal, a console); a file on a disk never waits for long, so its
  // reads are only refused once cut.
  InterruptibleRead(int fd, bool mayWait, Source source = nullptr);
  ~InterruptibleRead();
  InterruptibleRead(const InterruptibleRead&) = delete;
  InterruptibleRead& operator=(const InterruptibleRead&) = delete;

  // As ReadSome (platform.h); but once Cut has been called, returns
  // kWasCut, whether the read had begun or not, and whatever it read.
  static constexpr long kWasCut = -2;
  long Read(char* buffer, std::size_t size);

  // From any thread: the read that waits now returns at once, and so does
  // every later one, with kWasCut. Where the system cannot cut a read that
  // has begun (a Unix pipe as standard input under Wine), that one read
  // returns when its input comes, as a read does.
  void Cut();
  bool WasCut() const { return cut_; }

 private:
  // False once cut. Otherwise the read may begin: on POSIX systems once
  // input has come (or the cut), on Windows at once, the read marked as
  // begun for Cut to cancel.
  bool ReadyToRead();

  const int fd_;
  const bool mayWait_;
  const Source source_;
  std::atomic<bool> cut_ = false;
#ifdef _WIN32
  void* thread_ = nullptr;  // the reading thread, to cancel its read
  std::mutex mutex_;
  bool reading_ = false;  // under mutex_: in the system's read call
#else
  int wake_[2] = {-1, -1};  // a pipe whose end Cut writes to
#endif
};

}  // namespace plimsett::cli
