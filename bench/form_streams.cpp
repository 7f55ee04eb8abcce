/*
 * Streams kStreamBytes of a source through a form's FormEncoder in kStreamChunk pieces and decodes
 * each piece at once. Every decoded byte is compared with the source at a rotating position.
 * RunInChild runs the work in a child process and returns its Result. MeasureStream then rejects
 * short, differing or named output and reports the CPU time with the resident-set rise.
 */
#include "bench/form_streams.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/peak_memory.h"
#include "core/forms.h"

namespace plimsett::bench {
namespace {

// CPU time of the calling thread only, so time spent by other processes on the machine is not
// counted.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What the child sends back: plain bytes.
struct Result {
  double seconds;
  std::uint64_t written;
  std::uint64_t readBack;
  std::uint64_t named;
  bool same;
};

void RunStream(Form form, std::string_view source, Result& result) {
  FormEncoder encoder(form);
  FormDecoder decoder(form, 1);
  // Sized for the encoder's most output on one chunk, and the decoder's most on that plus what
  // Finish may add.
  std::vector<char> written(encoder.MaxOutput(kStreamChunk));
  std::vector<char> read(FormDecoder::MaxOutput(written.size()) + FormDecoder::kMaxFinishOutput);
  std::uint64_t fed = 0;
  std::size_t at = 0;    // in the source, of the chunk to feed
  std::size_t next = 0;  // in the source, of the next byte to read back
  bool same = true;
  const auto check = [&](std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      // Wraps at the source's end, since the stream loops over it. With next 10 bytes before the
      // end and n = 30, ten bytes are compared there and twenty from the start.
      const std::size_t part = std::min(n - done, source.size() - next);
      same = same && std::memcmp(read.data() + done, source.data() + next, part) == 0;
      done += part;
      next = (next + part) % source.size();
    }
    result.readBack += n;
  };
  const double start = ThreadSeconds();
  while (fed < kStreamBytes) {
    // A chunk stops at the source's end and never spans the wrap. With a 1 MiB source that means
    // 16 chunks a pass and 1024 passes.
    const std::size_t size = std::min(kStreamChunk, source.size() - at);
    const std::size_t n = encoder.Encode(source.substr(at, size), written.data());
    result.written += n;
    check(decoder.Decode(std::string_view(written.data(), n), read.data()));
    fed += size;
    at = (at + size) % source.size();
  }
  // Flushes what the decoder still holds, so the total read back can reach kStreamBytes.
  check(decoder.Finish(read.data()));
  result.seconds = ThreadSeconds() - start;
  result.named = decoder.count();
  result.same = same;
}

}  // namespace

StreamRun MeasureStream(Form form, std::string_view source) {
  StreamRun run;
  Result result{};
  ChildMemory memory;
  if (!RunInChild([&](void* into) { RunStream(form, source, *static_cast<Result*>(into)); },
                  &result, sizeof result, memory, run.error)) {
    return run;
  }
  // Any differing byte, any shortfall or any named byte fails the run.
  if (!result.same || result.readBack != kStreamBytes || result.named != 0) {
    run.error = "the bytes read back are not those written";
    return run;
  }
  run.measured = true;
  run.seconds = result.seconds;
  run.written = result.written;
  // Clamped at zero in case the high-water mark reads below the starting resident set.
  run.peakRise = memory.highWater > memory.before ? memory.highWater - memory.before : 0;
  run.highWaterReset = memory.highWaterReset;
  return run;
}

std::string_view StreamMethod() {
  return "Each form in a forked child: a 1 MiB text, over and over, 64 KiB at a time through\n"
         "a FormEncoder, each output at once through a FormDecoder, every byte checked as it\n"
         "comes back. MB/s of the text, both ways together, by the thread's CPU time; rise:\n"
         "the most the child's resident set (VmHWM, reset first) grew over the run.";
}

}  // namespace plimsett::bench
