// The last steps of a conversion on a second thread. The calling thread
// reads and does the first step into one buffer while the second thread
// takes the other: converts what it holds and writes it out. Then they
// swap. So the two halves of the work run side by side, and each write
// carries the results of several chunks.
//
// Both threads keep the order of the input: the second thread takes the
// buffers in the order they were handed over, and a failure there is
// thrown on the calling thread, at its next hand-over or at Finish, ahead
// of anything the calling thread met later in the input; the calling
// thread is told at once (see the constructor).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace plimsett::cli {

class Handoff {
 public:
  using Take = std::function<void(std::string_view)>;

  // Two buffers of `capacity` bytes. `take` runs on the second thread, once
  // for each buffer handed over, until it throws; after that the second
  // thread takes nothing more, and runs `failed`: to wake the calling
  // thread where it waits for something else than a hand-over (its input),
  // so that the failure is thrown at once.
  Handoff(std::size_t capacity, Take take, std::function<void()> failed = {});
  // Lets the second thread take what it has been handed, then ends it.
  ~Handoff();
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;

  // Room for `size` bytes (at most the capacity) after what the buffer
  // being filled holds. Where there is less, the buffer is handed over
  // first, and the other one is filled from its start once the second
  // thread is done with it. Throws what `take` threw.
  char* Room(std::size_t size);
  // `size` bytes were written where Room said.
  void Added(std::size_t size) { filled_ += size; }
  // Hands over what the buffer holds, if anything: for a result to be
  // written before the calling thread waits for more input.
  void Pass();
  // Hands over what the buffer holds and waits until the second thread has
  // taken everything. Throws what `take` threw. Called again, it waits for
  // nothing and throws the same.
  void Finish();

 private:
  void HandOver();
  void ThrowAnyFailure();
  void Run();

  const std::size_t capacity_;
  const Take take_;
  const std::function<void()> failed_;
  std::vector<char> buffers_[2];
  // The calling thread's own: which buffer it fills and how much it holds.
  unsigned filling_ = 0;
  std::size_t filled_ = 0;

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t handed_[2] = {0, 0};  // bytes handed over and not yet taken
  bool closing_ = false;
  std::exception_ptr failure_;

  std::thread thread_;  // last: started once the rest is in place
};

}  // namespace plimsett::cli
