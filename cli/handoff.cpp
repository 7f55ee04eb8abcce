/*
 * Lets the last step of a conversion run on a second thread beside the calling thread's reading
 * and first step. The calling thread fills one of two buffers through Room and Added, and Pass or
 * Finish hands it over by setting its byte count in handed_; Run takes the buffers in turn and
 * sets the count back to 0 to give the buffer back. A failure in `take` is stored in failure_ and
 * thrown on the calling thread at its next wait. The destructor sets closing_, and Run returns
 * once the buffer it would take next is empty.
 */
#include "cli/handoff.h"

#include <stdexcept>
#include <utility>

#include "cli/system/stops.h"

namespace plimsett::cli {

Handoff::Handoff(std::size_t capacity, Take take, std::function<void()> failed)
    : capacity_(capacity),
      take_(std::move(take)),
      failed_(std::move(failed)),
      buffers_{std::vector<char>(capacity), std::vector<char>(capacity)} {
  // A stop is taken on the calling thread, which holds the stops around
  // the steps that make or end an output file.
  thread_ = StartThreadWithoutStops([this] { Run(); });
}

Handoff::~Handoff() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

char* Handoff::Room(std::size_t size) {
  if (size > capacity_) throw std::logic_error("more room asked for than a buffer has");
  // With a capacity of 8, 6 bytes held and 4 asked for, the buffer is handed over and the room
  // starts at 0 in the other buffer.
  if (filled_ + size > capacity_) Pass();
  return buffers_[filling_].data() + filled_;
}

void Handoff::Pass() {
  // A count of 0 in handed_ means a buffer that was not handed over, so an empty one is never
  // passed.
  if (filled_ == 0) return;
  HandOver();
  filling_ ^= 1;
  {
    std::unique_lock lock(mutex_);
    // A failure also ends the wait, because after it Run frees the buffers without taking them.
    changed_.wait(lock, [&] { return handed_[filling_] == 0 || failure_; });
  }
  ThrowAnyFailure();
}

void Handoff::Finish() {
  if (filled_ > 0) {
    HandOver();
    filling_ ^= 1;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (handed_[0] == 0 && handed_[1] == 0) || failure_; });
  }
  ThrowAnyFailure();
}

void Handoff::HandOver() {
  {
    const std::lock_guard lock(mutex_);
    handed_[filling_] = filled_;
  }
  changed_.notify_all();
  filled_ = 0;
}

void Handoff::ThrowAnyFailure() {
  std::exception_ptr failure;
  {
    const std::lock_guard lock(mutex_);
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

void Handoff::Run() {
  // next starts at 0 and flips after each buffer, as filling_ does on the calling thread, so
  // buffers are taken in the order they were handed over.
  for (unsigned next = 0;; next ^= 1) {
    std::size_t size;
    bool failed;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return handed_[next] != 0 || closing_; });
      if (handed_[next] == 0) return;  // closing, and everything taken
      size = handed_[next];
      failed = failure_ != nullptr;
    }
    std::exception_ptr failure;
    if (!failed) {
      try {
        take_(std::string_view(buffers_[next].data(), size));
      } catch (...) {
        failure = std::current_exception();
      }
    }
    {
      const std::lock_guard lock(mutex_);
      // The buffer is given back even when nothing was taken, so the calling thread's waits end
      // after a failure.
      handed_[next] = 0;
      if (failure) failure_ = failure;
    }
    changed_.notify_all();
    // Once only: nothing is taken after a failure.
    if (failure && failed_) failed_();
  }
}

}  // namespace plimsett::cli
