// The input of a conversion: a file, or standard input.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/system/console.h"

namespace plimsett::cli {

class InterruptibleRead;
}  // namespace plimsett::cli

namespace plimsett::encodings {
class Utf16ToUtf8;
}

namespace plimsett::cli {

// What Fill throws once the reading was cut short (CutShort): whoever cut
// it has the reason, and reports it.
class ReadingCut : public std::runtime_error {
 public:
  ReadingCut() : std::runtime_error("reading the input was cut short") {}
};

class Input {
 public:
  // "-" stands for standard input. Throws Failure if the file cannot be
  // opened. `codePage` is that of the text expected, for what is typed at
  // a Windows console (see cli/console.h); anything else is read as the
  // bytes it is.
  Input(const std::string& path, TextCodePage codePage);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Reads until `buffer` is full or the input ends. From a pipe or a
  // terminal, which hand the bytes over in pieces as they come, it returns
  // each piece as it comes, so that the result of what has come can be
  // written before more comes. Returns the bytes read. Throws Failure on a
  // read error, and ReadingCut once CutShort was called.
  std::size_t Fill(char* buffer, std::size_t size);
  // From any thread: a Fill that waits for input now, and every later
  // one, throws ReadingCut at once.
  void CutShort();
  // Whether a read has met the end of the input, and all of it was handed
  // out: asking again would make a terminal wait for a second end-of-file.
  bool ended() const { return ended_ && nothingHeld(); }

  // With --code-page: an input that starts with a UTF-16 byte-order mark
  // is read as UTF-16 and handed out as UTF-8 (the mark as UTF-8's), as the
  // page reads such a file; what is no UTF-16 there becomes U+FFFD where
  // `replace`, or stops the reading (encodings::Unconvertible). Any other
  // input is handed out as it stands. Called before the first Fill.
  void ReadUtf16AfterItsMark(bool replace);
  bool readsUtf16() const;
  // Whether the input starts with a UTF-16 byte-order mark (FF FE or FE
  // FF), as far as it was read.
  bool startsLikeUtf16() const;
  // Whether the next Fill may wait for more to come: the input is a pipe
  // or a terminal, and nothing of it waits to be read now.
  bool MayWait() const;

  // Closes the input file once it has been read whole, so that the file may
  // be replaced (Windows refuses to rename over a file that is open).
  // Standard input is not this program's to close.
  void Close();

  int fd() const { return fd_; }
  // For messages: the quoted file name, or "standard input".
  const std::string& name() const { return name_; }

 private:
  std::size_t FillRaw(char* buffer, std::size_t size);
  bool nothingHeld() const { return heldAt_ == held_.size(); }

  int fd_;
  bool ownsFd_ = false;  // a file opened here, not standard input
  bool inPieces_ = false;
  bool ended_ = false;
  std::unique_ptr<ConsoleInput> console_;  // a Windows console, as standard input or by name
  std::string name_;
  std::unique_ptr<InterruptibleRead> reading_;
  // The first two bytes read.
  char head_[2] = {};
  std::size_t headSize_ = 0;
  // UTF-16 read as UTF-8: what is converted and not yet handed out.
  bool lookForMark_ = false;
  bool replace_ = false;
  std::unique_ptr<encodings::Utf16ToUtf8> utf16_;
  std::vector<char> raw_;
  std::string held_;
  std::size_t heldAt_ = 0;
};

}  // namespace plimsett::cli
