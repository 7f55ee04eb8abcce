// The replace procedure, the same on every system; the system's own calls
// are ReplaceSite's.
#include "cli/replaced_file.h"

#include "cli/failure.h"
#include "cli/system/stops.h"

namespace plimsett::cli {

ReplacedFile::ReplacedFile(const std::string& path)
    : quoted_(QuoteName(path)), site_(path, quoted_) {
  if (site_.name().empty()) FailWith(quoted_, "create", ErrorOf(KnownError::kIsAFolder));
  const ReplaceSite::Existing existing = site_.LookUp();
  // Read-only even to root or an administrator, who may write anything: a
  // file made read-only was made so to keep it.
  if (existing == ReplaceSite::Existing::kReadOnly) {
    throw Failure(kExitInputOutput, quoted_ + " is read-only; it was left as it was");
  }
  const bool replacing = existing == ReplaceSite::Existing::kWritable;
  {
    const StopsHeld held;
    SystemError error{};
    if (!site_.MakeTemporary(replacing, temporary_, error)) {
      FailWith(quoted_, "create a temporary file beside", error);
    }
    RemoveOnStop(site_.StopTargetOf(temporary_));
  }
  try {
    if (replacing) site_.CopyReplaced(temporary_);
  } catch (...) {
    Discard();
    throw;
  }
}

ReplacedFile::~ReplacedFile() { Discard(); }

void ReplacedFile::Discard() noexcept {
  if (!temporary_.exists) return;
  const StopsHeld held;
  site_.Discard(temporary_);
  KeepOnStop();
}

void ReplacedFile::Commit() {
  SystemError error{};
  // The data reaches the disk before the new name does, so that a crash
  // right after cannot leave an empty or partial file in the old one's
  // place. A full disk may show only here.
  if (!site_.Flush(temporary_, error)) FailWith(quoted_, "write", error);
  {
    const StopsHeld held;
    const bool replaced = site_.PutInPlace(temporary_, error);
    KeepOnStop();
    if (!replaced) FailWith(quoted_, "replace", error);
  }
  // And then the new name itself.
  if (!site_.FlushFolder(error)) {
    throw Failure(kExitInputOutput, quoted_ + " holds the result, but its folder could not be " +
                                        "flushed to disk: " + DescribeError(error));
  }
}

}  // namespace plimsett::cli
