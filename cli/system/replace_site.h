// The system's part of replacing a file (replaced_file.cpp holds the
// procedure): a handful of calls, written once for POSIX systems
// (replace_site_posix.cpp) and once for Windows (replace_site_windows.cpp).
// The calls that fail return false and leave the reason in `error`.
#pragma once

#include <string>

#include "cli/failure.h"
#include "cli/system/stops.h"

namespace plimsett::cli {

// The temporary file that the result is written to.
struct TemporaryFile {
  bool exists = false;     // from MakeTemporary to PutInPlace or Discard
  int fd = -1;             // where the result is written, while it is open
  std::string name;        // in the site's folder; empty while it has none
  void* handle = nullptr;  // Windows: fd's handle
};

// The folder of the file to replace and the file's name there, links
// followed.
class ReplaceSite {
 public:
  // Follows links at `path` to the file it names, or to where it will be,
  // and opens or notes its folder. Throws Failure, naming `quoted`.
  ReplaceSite(const std::string& path, const std::string& quoted);
  ~ReplaceSite();
  ReplaceSite(const ReplaceSite&) = delete;
  ReplaceSite& operator=(const ReplaceSite&) = delete;

  // The file's name in its folder: empty if the path names a folder.
  const std::string& name() const { return name_; }

  enum class Existing { kNothing, kWritable, kReadOnly };
  Existing LookUp();

  // Makes the temporary file beside the file, open for writing: private
  // (`replacing`) until CopyReplaced has given it the replaced file's
  // permissions, or as any new file.
  bool MakeTemporary(bool replacing, TemporaryFile& file, SystemError& error);
  // What a stop removes while `file` is there.
  StopTarget StopTargetOf(const TemporaryFile& file) const;
  // Gives `file` what the replaced file has that should stay. Throws.
  void CopyReplaced(TemporaryFile& file);
  // The result to disk: its data, and for what write errors remain.
  bool Flush(TemporaryFile& file, SystemError& error);
  // Puts `file` in the file's place and closes it. On failure it is closed
  // and removed, as by Discard.
  bool PutInPlace(TemporaryFile& file, SystemError& error);
  // Closes and removes `file`, if it is still there.
  void Discard(TemporaryFile& file) noexcept;
  // The new name to disk, where the system has that to do.
  bool FlushFolder(SystemError& error);

 private:
  std::string quoted_;
  std::string folder_;  // of the file, links followed
  std::string name_;
#ifdef _WIN32
  std::size_t mostCharacters_ = 255;  // in a name, as the file system takes it
  void* replaced_ = nullptr;          // the file replaced, open to read what it keeps
#else
  int folderFd_ = -1;
  bool replacedFacts_ = false;
  unsigned ownerUid_ = 0;
  unsigned ownerGid_ = 0;
  unsigned mode_ = 0;
#endif
};

}  // namespace plimsett::cli
