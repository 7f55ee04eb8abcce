// The name of the temporary file that a replaced file's result is written
// to, in the same folder as the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plimsett::cli {

// Says whether a name fits where it is to be made.
using NameFits = std::function<bool(std::string_view)>;
// How many bytes the character at the front of `rest` has.
using CharacterLength = std::size_t (*)(std::string_view rest);

// ".NAME.1a2b3c4d": hidden beside NAME, recognisably its, and different on
// every try (`random`). Wherever a name is too long for `fits`, the copy of
// NAME is cut at the end, a whole character at a time, and if that is not
// enough the random part is shortened. A name as short as NAME itself
// always fits where NAME does, so the result is empty only if NAME does not
// fit either.
std::string TemporaryName(std::string_view name, std::uint32_t random, const NameFits& fits,
                          CharacterLength characterLength);

// What one try to take a name did.
enum class Attempt {
  kTaken,      // the name is this process's now
  kNameInUse,  // something has that name: another try
  kTooLong,    // the name is too long after all (`fits` has learnt that): another try
  kFailed,     // any other error: no more tries
};

// What TryTemporaryNames ended with.
enum class Naming { kTaken, kFailed, kNoneFits, kAllInUse };

// Tries random temporary names beside NAME with `attempt` until one is
// taken, an attempt fails, or 100 tries found every name in use (as
// gnulib's try_tempname does).
Naming TryTemporaryNames(std::string_view name, const NameFits& fits,
                         CharacterLength characterLength,
                         const std::function<Attempt(const std::string&)>& attempt);

}  // namespace plimsett::cli
