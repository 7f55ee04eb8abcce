/*
 * Builds hidden names of the form .NAME.XXXXXXXX from eight hex digits of a random number. NAME is
 * trimmed a whole character at a time, then the hex part is shortened, until `fits` accepts one.
 * TryTemporaryNames draws a fresh number for each of up to 100 tries and retries only on names in
 * use or too long.
 */
#include "cli/temporary_name.h"

#include <cstdio>
#include <random>
#include <vector>

namespace plimsett::cli {

std::string TemporaryName(std::string_view name, std::uint32_t random, const NameFits& fits,
                          CharacterLength characterLength) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08lx", static_cast<unsigned long>(random));
  const std::string_view randomPart(digits, 8);

  // Where each character of the name ends: the places the copy may be cut.
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = characterLength(name.substr(at));
    // A length of 0 still advances one byte so the loop ends, and the clamp below keeps a
    // character that overruns the name inside it.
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
  // Last resort: the random digits alone, from eight down to one; the result is empty only if even
  // one digit does not fit.
  for (std::size_t length = randomPart.size(); length > 0; --length) {
    const std::string candidate(randomPart.substr(0, length));
    if (fits(candidate)) return candidate;
  }
  return {};
}

Naming TryTemporaryNames(std::string_view name, const NameFits& fits,
                         CharacterLength characterLength,
                         const std::function<Attempt(const std::string&)>& attempt) {
  std::mt19937 random(std::random_device{}());
  for (int tries = 0; tries < 100; ++tries) {
    const std::string candidate =
        TemporaryName(name, static_cast<std::uint32_t>(random()), fits, characterLength);
    if (candidate.empty()) return Naming::kNoneFits;
    switch (attempt(candidate)) {
      case Attempt::kTaken:
        return Naming::kTaken;
      case Attempt::kFailed:
        return Naming::kFailed;
      case Attempt::kNameInUse:
      case Attempt::kTooLong:
        break;
    }
  }
  return Naming::kAllInUse;
}

}  // namespace plimsett::cli
