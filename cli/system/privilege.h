// A privilege of the process's token, enabled for one call: giving the
// file that replaces OUT the owner OUT had needs SeRestorePrivilege, which
// an elevated administrator holds disabled. Windows only; its callers
// include windows.h anyway.
#pragma once
#ifdef _WIN32

#include <windows.h>

namespace plimsett::cli {

// Enables the privilege `name` (SE_RESTORE_NAME, ...) where the token
// holds it. Restore puts the token back as it was: only a privilege this
// enabled is disabled again (PrivilegeChanged, system_answers.h).
class PrivilegeEnabled {
 public:
  explicit PrivilegeEnabled(const wchar_t* name);
  ~PrivilegeEnabled();
  PrivilegeEnabled(const PrivilegeEnabled&) = delete;
  PrivilegeEnabled& operator=(const PrivilegeEnabled&) = delete;

  // Whether the token was changed, so that Restore has something to undo.
  bool changed() const { return changed_; }
  void Restore();

 private:
  HANDLE token_ = nullptr;
  TOKEN_PRIVILEGES previous_{};
  bool changed_ = false;
};

}  // namespace plimsett::cli

#endif
