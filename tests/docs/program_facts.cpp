// Writes the program's tables that the documents state, one row a line with
// its fields separated by tabs, for scripts/write-docs.py:
//   exit-status STATUS MEANING
#include <cstdio>

#include "cli/failure.h"

int main() {
  for (const auto& each : plimsett::cli::kExitStatusMeanings) {
    std::printf("exit-status\t%d\t%.*s\n", each.status, static_cast<int>(each.meaning.size()),
                each.meaning.data());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
