/*
 * Output picks where a conversion's bytes go and keeps that choice for each later call. A Windows
 * console, a descriptor the process already has, a descriptor it opened itself, or a
 * ReplacedFile's temporary file are all written through the same Write loop. Commit must come
 * last: it renames a replaced file into place, finishes a console, or closes an owned descriptor
 * so that a late write error still surfaces.
 */
#include "cli/output.h"

#include <cerrno>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/failure.h"
#include "cli/replaced_file.h"
#include "cli/system/platform.h"
#include "cli/system/stops.h"

namespace plimsett::cli {

// fd_ starts as standard output, so "-" without a console writes to descriptor 1 and never closes
// it.
Output::Output(const std::string& path, TextCodePage codePage) : fd_(kStandardOutputFd) {
  if (path == "-") {
    name_ = "standard output";
    console_ = Console::ForStandardOutput(codePage);
    return;
  }
  name_ = QuoteName(path);
  // The console's screen, by whatever name, gets text as standard output
  // at a console does.
  console_ = Console::ForPath(path, codePage);
  if (console_ != nullptr) {
    fd_ = -1;
    return;
  }
  const DirectOutput direct = OpenDirectOutput(path);
  switch (direct.kind) {
    case DirectOutput::kReplace:
      replaced_ = std::make_unique<ReplacedFile>(path);
      fd_ = replaced_->fd();
      return;
    case DirectOutput::kDescriptor:
      fd_ = direct.fd;
      return;
    case DirectOutput::kOpened:
      fd_ = direct.fd;
      ownsFd_ = true;
      return;
    case DirectOutput::kFailed:
      break;
  }
  FailWithLastError(name_, "open");
}

Output::~Output() {
  if (ownsFd_) CloseFile(fd_);
}

void Output::Write(const char* data, std::size_t size) {
  if (console_ != nullptr) {
    if (!console_->Write(data, size)) FailWithLastError(name_, "write");
    wroteAny_ = wroteAny_ || size > 0;
    return;
  }
  while (size > 0) {
    const long put = WriteSome(fd_, data, size);
    // An interrupted write has written nothing and is simply repeated.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 would loop forever, so it counts as an input/output error.
      const SystemError error = put == 0 ? ErrorOf(KnownError::kInputOutput) : LastSystemError();
      // A reader that has gone wants no more and no message either.
      if (writesThrough() && IsBrokenPipe(error)) EndByBrokenPipe();
      FailWith(name_, "write", error);
    }
    wroteAny_ = true;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

bool Output::atTerminal() const {
  if (console_ != nullptr) return true;
#ifdef _WIN32
  return false;
#else
  // A replaced file is never a terminal, even if its descriptor were one.
  return fd_ >= 0 && replaced_ == nullptr && isatty(fd_) == 1;
#endif
}

void Output::Commit() {
  // ReplacedFile owns its descriptor, so ownsFd_ stays false here and the destructor leaves it
  // alone.
  if (replaced_ != nullptr) return replaced_->Commit();
  if (console_ != nullptr && !console_->Finish()) FailWithLastError(name_, "write");
  if (!ownsFd_) return;
  // Cleared before closing, so the destructor cannot close the descriptor a second time even when
  // close fails.
  ownsFd_ = false;
  // A device may report a failed write only at close.
  if (CloseFile(fd_) != 0) FailWithLastError(name_, "write");
}

}  // namespace plimsett::cli
