// The fatal-error report: whatever the program cannot do ends it here, with
// a message box and exit code -1. Neither function returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plimsett::app {

// Shows the report (caption "错误", error icon, one OK button, no owner) and,
// once it has been closed, ends the process with exit code -1 without
// calling the registered clean-up routine.
[[noreturn]] void ReportFatalError(std::wstring_view message);

// The report for an allocation of `size` bytes that could not be had. The
// size is 64 bits wide: a result too large for a 32-bit build is named with
// its true size.
[[noreturn]] void ReportOutOfMemory(std::uint64_t size);

}  // namespace plimsett::app
