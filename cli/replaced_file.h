// A regular file given with -o, replaced in one step. The result goes to a
// temporary file in the same folder, which is flushed to disk and put in
// the file's place only once the result is complete. Until then, whenever
// the conversion fails and whenever the process is stopped from outside
// (see stops.h), the file keeps what it held and the temporary file is
// removed.
#pragma once

#include <memory>
#include <string>

#include "cli/system/replace_site.h"

namespace plimsett::cli {

class ReplacedFile {
 public:
  // `path` names a regular file or nothing yet. A symbolic link there is
  // followed: the file it points to is replaced and the link kept. The new
  // file keeps what the system lets it keep of the old one (replace_site.h).
  // Throws Failure if the file is read-only or the temporary file cannot be
  // made; nothing is left then.
  explicit ReplacedFile(const std::string& path);
  // Without a successful Commit, removes the temporary file.
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Where the result is written.
  int fd() const { return temporary_.fd; }

  // Flushes the result to disk and puts it in the file's place. Throws
  // Failure; the file keeps what it held unless the message says otherwise.
  void Commit();

 private:
  void Discard() noexcept;

  std::string quoted_;  // the path as given, for messages
  ReplaceSite site_;
  TemporaryFile temporary_;
};

}  // namespace plimsett::cli
