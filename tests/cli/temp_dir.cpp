/*
 * Gives each test a fresh uniquely named folder under the system temporary folder and removes it,
 * with everything in it, when the object goes away. Every other member works on paths built by
 * PathOf from the folder chosen in the constructor, so that folder is fixed for the object's whole
 * life.
 */
#include "tests/cli/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace plimsett::cli_test {

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "bytesettext-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so `pattern` then holds
  // the real name; a null result means no folder was made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code form keeps remove_all from throwing out of a destructor when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view content) const {
  const std::string path = PathOf(name);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The flush result shows whether the write reached the file; a failed open also fails here.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream file(PathOf(name), std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + PathOf(name));
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  // directory_iterator gives no set order, hence the sort below.
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TempDir::AllNames() const {
  std::vector<std::string> names;
  // Folders are listed as well as files, so a file in "sub" gives both "sub" and "sub/file".
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
    names.push_back(entry.path().lexically_relative(path_).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace plimsett::cli_test
