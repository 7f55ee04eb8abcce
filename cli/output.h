// The output of a conversion: standard output, or the file given with -o.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "cli/system/console.h"

namespace plimsett::cli {

class ReplacedFile;

class Output {
 public:
  // "-" stands for standard output. A regular file, or a name under which
  // nothing exists yet, is replaced in one step in Commit (ReplacedFile):
  // until then, and whenever the conversion fails, the file keeps what it
  // held. A name of one of the process's open descriptors (/dev/stdout,
  // /dev/fd/N) is written through that descriptor, and anything else that
  // exists there (a device, a pipe) directly. Throws Failure if it cannot
  // be opened or created. `codePage` is that of the text written, for a
  // Windows console, as standard output or by name (CON, CONOUT$; see
  // cli/console.h); anything else gets the bytes as they are.
  Output(const std::string& path, TextCodePage codePage);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Throws Failure on a write error.
  void Write(const char* data, std::size_t size);
  // Ends the output: a replaced file takes its new content.
  void Commit();

  // Whether what Write has passed on is already beyond recall: true for
  // standard output and anything else that is not a replaced file.
  bool writesThrough() const { return replaced_ == nullptr; }
  // Whether this is a terminal (a Windows console), where a person reads.
  bool atTerminal() const;
  // Whether Write has passed on anything at all.
  bool wroteAny() const { return wroteAny_; }
  // For messages: the quoted file name, or "standard output".
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool ownsFd_ = false;
  bool wroteAny_ = false;
  std::unique_ptr<ReplacedFile> replaced_;
  std::unique_ptr<Console> console_;  // a Windows console
  std::string name_;
};

}  // namespace plimsett::cli
