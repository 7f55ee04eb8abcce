/*
 * Builds the texts that name the supported code pages from the CodePageRows table. CodePageList
 * gives one "number name" line per row. WithCodePages fills a template: it repeats each
 * @CODE_PAGE@ line once per row, then replaces @FULL_WIDTH_CODE_PAGES@ across the whole result.
 */
#include "cli/code_page_words.h"

#include <vector>

#include "encodings/code_pages.h"

namespace plimsett::cli {

namespace {

using encodings::CodePageRow;
using encodings::CodePageRows;

constexpr std::string_view kCodePage = "@CODE_PAGE@";
constexpr std::string_view kFullWidth = "@FULL_WIDTH_CODE_PAGES@";

std::string Line(const CodePageRow& row) {
  return std::to_string(row.number) + " " + std::string(row.name);
}

// "936, 949 and 54936".
std::string FullWidthCodePages() {
  std::vector<std::string> numbers;
  for (const CodePageRow& row : CodePageRows()) {
    if (row.fullWidthDigits) numbers.push_back(std::to_string(row.number));
  }
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // With three numbers, i=1 adds ", " and i=2 adds " and ", giving "a, b and c". One number gets
    // no separator, and none gives an empty string.
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += numbers[i];
  }
  return text;
}

void Replace(std::string& text, std::string_view marker, const std::string& with) {
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + with.size())) {
    text.replace(at, marker.size(), with);
  }
}

}  // namespace

std::string CodePageList() {
  std::string list;
  for (const CodePageRow& row : CodePageRows()) list += Line(row) + "\n";
  return list;
}

std::string WithCodePages(std::string_view text) {
  std::string result;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The line keeps its newline, so its copies stay one per line; a last line without a newline
    // is taken whole.
    const std::string_view line =
        text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    if (line.find(kCodePage) == std::string_view::npos) {
      result += line;
      continue;
    }
    for (const CodePageRow& row : CodePageRows()) {
      std::string written(line);
      Replace(written, kCodePage, Line(row));
      result += written;
    }
  }
  Replace(result, kFullWidth, FullWidthCodePages());
  return result;
}

}  // namespace plimsett::cli
