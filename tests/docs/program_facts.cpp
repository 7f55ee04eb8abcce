// Writes the program's tables that the documents state, one row a line with
// its fields separated by tabs, for scripts/write-docs.py:
//   exit-status STATUS MEANING
//   full-width-digits CODE-PAGE   (each code page whose full-width digits count)
#include <cstdio>

#include "cli/failure.h"
#include "encodings/code_pages.h"

int main() {
  for (const auto& each : plimsett::cli::kExitStatusMeanings) {
    std::printf("exit-status\t%d\t%.*s\n", each.status, static_cast<int>(each.meaning.size()),
                each.meaning.data());
  }
  for (const auto& row : plimsett::encodings::CodePageRows()) {
    if (row.fullWidthDigits) std::printf("full-width-digits\t%u\n", row.number);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
