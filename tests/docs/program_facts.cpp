// Writes the program's tables that the documents state, one row a line with
// its fields separated by tabs, for scripts/write-docs.py:
//   exit-status STATUS MEANING
//   full-width-digits CODE-PAGE   (each code page whose full-width digits count)
//   form NAME EXAMPLE WRITES READS   (each form, the default first)
#include <cstdio>
#include <string_view>

#include "cli/failure.h"
#include "core/forms.h"
#include "encodings/code_pages.h"

int main() {
  for (const auto& each : plimsett::cli::kExitStatusMeanings) {
    std::printf("exit-status\t%d\t%.*s\n", each.status, static_cast<int>(each.meaning.size()),
                each.meaning.data());
  }
  for (const auto& row : plimsett::encodings::CodePageRows()) {
    if (row.fullWidthDigits) std::printf("full-width-digits\t%u\n", row.number);
  }
  const auto field = [](std::string_view text) {
    return std::printf("\t%.*s", static_cast<int>(text.size()), text.data());
  };
  for (const auto& form : plimsett::Forms()) {
    std::printf("form");
    field(form.name);
    field(form.example);
    field(form.writes);
    field(form.reads);
    std::printf("\n");
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
