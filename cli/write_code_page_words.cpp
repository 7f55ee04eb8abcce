// write_code_page_words IN OUT: writes IN with the code pages put in where
// it says (code_page_words.h): the manual page's source and README.txt are
// written so at build time, from the table bytesettext converts with.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cli/code_page_words.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_code_page_words IN OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string partial = std::string(argv[2]) + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out << plimsett::cli::WithCodePages(text);
    if (!out.flush()) {
      std::perror(partial.c_str());
      return 1;
    }
  }
  if (std::rename(partial.c_str(), argv[2]) != 0) {
    std::perror(argv[2]);
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
