#include "cli/output.h"

#include <cerrno>

#include "cli/failure.h"
#include "cli/platform.h"
#include "cli/replaced_file.h"

namespace plimsett::cli {

Output::Output(const std::string& path, TextCodePage codePage) : fd_(kStandardOutputFd) {
  if (path == "-") {
    name_ = "standard output";
    console_ = Console::ForStandardOutput(codePage);
    return;
  }
  name_ = "'" + path + "'";
  if (LookUpFile(path) == FileKind::kOther) {
    fd_ = OpenForWriting(path);
    if (fd_ < 0) FailWithErrno(name_, "open");
    ownsFd_ = true;
    return;
  }
  replaced_ = std::make_unique<ReplacedFile>(path);
  fd_ = replaced_->fd();
}

Output::~Output() {
  if (ownsFd_) CloseFile(fd_);
}

void Output::Write(const char* data, std::size_t size) {
  if (console_ != nullptr) {
    if (!console_->Write(data, size)) FailWithErrno(name_, "write");
    wroteAny_ = wroteAny_ || size > 0;
    return;
  }
  while (size > 0) {
    const long put = WriteSome(fd_, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      FailWithErrno(name_, "write");
    }
    wroteAny_ = true;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void Output::Commit() {
  if (replaced_ != nullptr) return replaced_->Commit();
  if (console_ != nullptr && !console_->Finish()) FailWithErrno(name_, "write");
  if (!ownsFd_) return;
  ownsFd_ = false;
  // A device may report a failed write only at close.
  if (CloseFile(fd_) != 0) FailWithErrno(name_, "write");
}

}  // namespace plimsett::cli
