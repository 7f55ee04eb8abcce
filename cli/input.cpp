/*
 * Reads a conversion's input through InterruptibleRead, which reads from the console where there
 * is one. FillRaw loops until the buffer is full, but stops after one piece from a pipe or
 * terminal, and it keeps the first two bytes in head_. Once ReadUtf16AfterItsMark has been called,
 * the first Fill reads two bytes. If they are a byte-order mark, the rest is converted to UTF-8
 * into held_; otherwise the two bytes go into held_. Fill hands out held_ from heldAt_ before
 * reading any more.
 */
#include "cli/input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/failure.h"
#include "cli/system/interruptible_read.h"
#include "cli/system/platform.h"
#include "encodings/utf16.h"

namespace plimsett::cli {

Input::Input(const std::string& path, TextCodePage codePage)
    : fd_(kStandardInputFd), name_(path != "-" ? QuoteName(path) : "standard input") {
  if (path != "-") {
    fd_ = OpenForReading(path);
    if (fd_ < 0) FailWithLastError(name_, "open");
    ownsFd_ = true;
  }
  // Standard input at a console, or the console named (CON, CONIN$).
  console_ = ConsoleInput::For(fd_, codePage, name_);
  InterruptibleRead::Source source;
  if (console_ != nullptr) {
    source = [console = console_.get()](char* buffer, std::size_t size) {
      return console->Read(buffer, size);
    };
  }
  inPieces_ = ArrivesInPieces(fd_);
  reading_ = std::make_unique<InterruptibleRead>(fd_, inPieces_, std::move(source));
}

Input::~Input() { Close(); }

void Input::CutShort() { reading_->Cut(); }

// Also false once the input ended, or while converted bytes wait in held_.
bool Input::MayWait() const { return inPieces_ && !ended_ && nothingHeld() && !HasMoreNow(fd_); }

void Input::ReadUtf16AfterItsMark(bool replace) {
  lookForMark_ = true;
  replace_ = replace;
}

bool Input::readsUtf16() const { return utf16_ != nullptr; }

bool Input::startsLikeUtf16() const {
  // head_ comes from FillRaw, so it holds the first raw bytes however Fill used them. An input of
  // one byte never counts.
  return headSize_ == 2 &&
         ((head_[0] == '\xFF' && head_[1] == '\xFE') || (head_[0] == '\xFE' && head_[1] == '\xFF'));
}

std::size_t Input::Fill(char* buffer, std::size_t size) {
  if (lookForMark_) {
    lookForMark_ = false;
    char head[2];
    std::size_t got = 0;
    while (got < 2 && !ended_) got += FillRaw(head + got, 2 - got);
    if (startsLikeUtf16()) {
      // FE first is the big-endian mark. The mark itself goes through the converter.
      utf16_ = std::make_unique<encodings::Utf16ToUtf8>(head[0] == '\xFE', replace_);
      held_.resize(encodings::Utf16ToUtf8::MaxOutput(2));
      held_.resize(utf16_->Convert(std::string_view(head, 2), held_.data()));
    } else {
      // No mark, so the bytes already read are handed out first and none are lost.
      held_.assign(head, got);
    }
    heldAt_ = 0;
  }
  // UTF-16 is read and converted a chunk at a time, and handed out as the
  // buffers of the reader take it.
  while (utf16_ != nullptr && nothingHeld() && !ended_) {
    // Room for at least one UTF-16 unit, even when one byte is asked for.
    raw_.resize(std::max<std::size_t>(size, 2));
    const std::size_t got = FillRaw(raw_.data(), raw_.size());
    held_.resize(encodings::Utf16ToUtf8::MaxOutput(got));
    std::size_t converted = utf16_->Convert(std::string_view(raw_.data(), got), held_.data());
    if (ended_) converted += utf16_->Finish(held_.data() + converted);
    held_.resize(converted);
    heldAt_ = 0;
    // From a pipe one piece is enough, even one that converts to nothing; Fill then returns 0
    // before the input has ended.
    if (inPieces_ && got > 0) break;
  }
  if (!nothingHeld()) {
    // With 10 held, heldAt_ at 4 and size 3, 3 bytes are given and heldAt_ becomes 7.
    const std::size_t given = std::min(size, held_.size() - heldAt_);
    std::memcpy(buffer, held_.data() + heldAt_, given);
    heldAt_ += given;
    return given;
  }
  // Raw bytes of a UTF-16 input must not skip the converter.
  if (utf16_ != nullptr) return 0;
  return FillRaw(buffer, size);
}

void Input::Close() {
  if (ownsFd_) CloseFile(fd_);
  // The destructor calls Close again, and standard input is never closed.
  ownsFd_ = false;
}

std::size_t Input::FillRaw(char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const long got = reading_->Read(buffer + filled, size - filled);
    // A cut read is checked before the end and before errors.
    if (got == InterruptibleRead::kWasCut) throw ReadingCut();
    if (got == 0) {
      ended_ = true;
      break;
    }
    if (got < 0) {
      // A read that a signal interrupted is tried again.
      if (errno == EINTR) continue;
      FailWithLastError(name_, "read");
    }
    for (long i = 0; i < got && headSize_ < 2; ++i) head_[headSize_++] = buffer[filled + i];
    filled += static_cast<std::size_t>(got);
    // From a pipe or terminal, one piece per call, so what has come is written before more
    // arrives.
    if (inPieces_) break;
  }
  return filled;
}

}  // namespace plimsett::cli
