// The pieces the lenient reading does not take as one byte, on any text,
// cut anywhere.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "tests/properties/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const plimsett::fuzz::FuzzInput input(data, size);
  plimsett::fuzz::Require(plimsett::properties::CheckPieceFaults(input.text(), input.cuts()));
  return 0;
}
