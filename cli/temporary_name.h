// The name of the temporary file that a replaced file's result is written
// to, in the same folder as the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plimsett::cli {

// ".NAME.1a2b3c4d": hidden beside NAME, recognisably its, and different on
// every try (`random`). Wherever a name is too long for `fits`, the copy of
// NAME is cut at the end, a whole character at a time (`characterLength`
// says how many bytes the character at the front of its argument has), and
// if that is not enough the random part is shortened. A name as short as
// NAME itself always fits where NAME does, so the result is empty only if
// NAME does not fit either.
std::string TemporaryName(std::string_view name, std::uint32_t random,
                          const std::function<bool(std::string_view)>& fits,
                          std::size_t (*characterLength)(std::string_view rest));

}  // namespace plimsett::cli
