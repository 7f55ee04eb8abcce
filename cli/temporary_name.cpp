#include "cli/temporary_name.h"

#include <cstdio>
#include <vector>

namespace plimsett::cli {

std::string TemporaryName(std::string_view name, std::uint32_t random,
                          const std::function<bool(std::string_view)>& fits,
                          std::size_t (*characterLength)(std::string_view rest)) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08lx", static_cast<unsigned long>(random));
  const std::string_view randomPart(digits, 8);

  // Where each character of the name ends: the places the copy may be cut.
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = characterLength(name.substr(at));
    at += length > 0 ? length : 1;
    ends.push_back(at < name.size() ? at : name.size());
  }
  for (std::size_t kept = ends.size(); kept > 0; --kept) {
    std::string candidate = ".";
    candidate.append(name.substr(0, ends[kept - 1]));
    candidate += '.';
    candidate.append(randomPart);
    if (fits(candidate)) return candidate;
  }
  for (std::size_t length = randomPart.size(); length > 0; --length) {
    const std::string candidate(randomPart.substr(0, length));
    if (fits(candidate)) return candidate;
  }
  return {};
}

}  // namespace plimsett::cli
