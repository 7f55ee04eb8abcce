// The code pages in bytesettext's words, from their table
// (encodings/code_pages.h): what --list-code-pages prints, and the lists
// that --help, the manual page and README.txt hold, put in where those
// texts say (write_code_page_words.cpp writes the documents with them at
// build time).
#pragma once

#include <string>
#include <string_view>

namespace plimsett::cli {

// One line per code page, its number and its name, as iconv -l lists its
// names.
std::string CodePageList();

// `text` with the code pages put in: a line that holds @CODE_PAGE@ is
// written once for each code page, with its line of CodePageList there;
// @FULL_WIDTH_CODE_PAGES@ becomes the code pages whose full-width digits
// decode reads, as "936, 949 and 54936".
std::string WithCodePages(std::string_view text);

}  // namespace plimsett::cli
