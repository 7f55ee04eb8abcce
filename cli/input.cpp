#include "cli/input.h"

#include <cerrno>

#include "cli/failure.h"
#include "cli/system/interruptible_read.h"
#include "cli/system/platform.h"

namespace plimsett::cli {

Input::Input(const std::string& path, TextCodePage codePage)
    : fd_(kStandardInputFd), name_(path != "-" ? QuoteName(path) : "standard input") {
  if (path != "-") {
    fd_ = OpenForReading(path);
    if (fd_ < 0) FailWithLastError(name_, "open");
    ownsFd_ = true;
  } else {
    console_ = ConsoleInput::ForStandardInput(codePage);
  }
  inPieces_ = ArrivesInPieces(fd_);
  reading_ = std::make_unique<InterruptibleRead>(fd_, inPieces_);
}

Input::~Input() { Close(); }

void Input::CutShort() { reading_->Cut(); }

bool Input::MayWait() const { return inPieces_ && !ended_ && !HasMoreNow(fd_); }

void Input::Close() {
  if (ownsFd_) CloseFile(fd_);
  ownsFd_ = false;
}

std::size_t Input::Fill(char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // What is typed at a console is read apart (cli/console.h); such a read
    // is not cut short, but what it brings is dropped once the reading was
    // cut, as the read of a pipe is.
    long got = console_ != nullptr ? console_->Read(buffer + filled, size - filled)
                                   : reading_->Read(buffer + filled, size - filled);
    if (console_ != nullptr && reading_->WasCut()) got = InterruptibleRead::kWasCut;
    if (got == InterruptibleRead::kWasCut) throw ReadingCut();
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
