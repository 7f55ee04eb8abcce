// A regular file given with -o, replaced in one step. The result goes to a
// temporary file in the same folder, which is flushed to disk and renamed
// over the file only once the result is complete. Until then, whenever the
// conversion fails and whenever the process is stopped from outside (a
// signal; on Windows Ctrl+C, Ctrl+Break or the console closing), the file
// keeps what it held and the temporary file is removed.
#pragma once

#include <string>

namespace plimsett::cli {

class ReplacedFile {
 public:
  // `path` names a regular file or nothing yet. A symbolic link there is
  // followed: the file it points to is replaced and the link kept. The new
  // file gets the old one's permissions and, where the system lets this
  // process give it away, its owner. Throws Failure if the file is
  // read-only or the temporary file cannot be made; nothing is left then.
  explicit ReplacedFile(const std::string& path);
  // Without a successful Commit, removes the temporary file.
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Where the result is written.
  int fd() const { return fd_; }

  // Flushes the result to disk and puts it in the file's place. Throws
  // Failure; the file keeps what it held unless the message says otherwise.
  void Commit();

 private:
  void Discard() noexcept;

  std::string quoted_;     // the path as given, for messages
  std::string folder_;     // of the file the result replaces, links followed
  std::string name_;       // of that file in its folder
  std::string temporary_;  // the temporary file's name in the same folder
  int fd_ = -1;
  int folderFd_ = -1;  // the folder, open, where the system has such a thing
  bool created_ = false;
  bool committed_ = false;
};

}  // namespace plimsett::cli
