/*
 * Enables one named privilege of the process token and records its prior state in previous_, so
 * that Restore undoes only a change made here; the destructor only closes the token and does not
 * restore it.
 */
#include "cli/system/privilege.h"

#include "cli/system/system_answers.h"

namespace plimsett::cli {

PrivilegeEnabled::PrivilegeEnabled(const wchar_t* name) {
  TOKEN_PRIVILEGES wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token_)) {
    token_ = nullptr;
    return;
  }
  // If the lookup fails, changed_ stays false, so Restore does nothing.
  if (!LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[0].Luid)) return;
  DWORD size = sizeof previous_;
  // Cleared first, since AdjustTokenPrivileges can succeed yet set ERROR_NOT_ALL_ASSIGNED when the
  // token lacks the privilege.
  SetLastError(ERROR_SUCCESS);
  const bool succeeded =
      AdjustTokenPrivileges(token_, FALSE, &wanted, sizeof previous_, &previous_, &size);
  const DWORD error = GetLastError();
  changed_ = PrivilegeChanged(succeeded, error, previous_.PrivilegeCount,
                              (previous_.Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0);
}

PrivilegeEnabled::~PrivilegeEnabled() {
  if (token_ != nullptr) CloseHandle(token_);
}

void PrivilegeEnabled::Restore() {
  if (changed_) AdjustTokenPrivileges(token_, FALSE, &previous_, 0, nullptr, nullptr);
  changed_ = false;
}

}  // namespace plimsett::cli
