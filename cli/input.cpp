#include "cli/input.h"

#include <cerrno>

#include "cli/failure.h"
#include "cli/system/platform.h"

namespace plimsett::cli {

Input::Input(const std::string& path)
    : fd_(kStandardInputFd), name_(path != "-" ? QuoteName(path) : "standard input") {
  if (path != "-") {
    fd_ = OpenForReading(path);
    if (fd_ < 0) FailWithLastError(name_, "open");
    ownsFd_ = true;
  }
  inPieces_ = ArrivesInPieces(fd_);
}

Input::~Input() { Close(); }

bool Input::MayWait() const { return inPieces_ && !ended_ && !HasMoreNow(fd_); }

void Input::Close() {
  if (ownsFd_) CloseFile(fd_);
  ownsFd_ = false;
}

std::size_t Input::Fill(char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const long got = ReadSome(fd_, buffer + filled, size - filled);
    if (got == 0) {
      ended_ = true;
      break;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      FailWithLastError(name_, "read");
    }
    filled += static_cast<std::size_t>(got);
    if (inPieces_) break;
  }
  return filled;
}

}  // namespace plimsett::cli
