// A gibibyte through the chunked coders of a form, as bytesettext and the
// page feed them: written 64 KiB at a time and read back at once, in a
// child process of its own, whose memory is measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/form.h"
#include "core/types.h"

namespace plimsett::bench {

inline constexpr std::uint64_t kStreamBytes = std::uint64_t{1} << 30;
inline constexpr std::size_t kStreamChunk = 64 * 1024;

struct StreamRun {
  bool measured = false;
  std::string error;          // why not, or what did not hold
  double seconds = 0;         // CPU time of the whole run, both ways
  std::uint64_t written = 0;  // bytes of the form
  // What the process's resident set grew by at its highest over the run.
  std::size_t peakRise = 0;
  bool highWaterReset = false;
};

// Runs kStreamBytes of `source`, over and over, through a FormEncoder and
// each of its outputs through a FormDecoder, checking that every byte
// comes back and nothing is named.
StreamRun MeasureStream(Form form, std::string_view source);

std::string_view StreamMethod();

}  // namespace plimsett::bench
