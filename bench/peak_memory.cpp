/*
 * Measures the memory one piece of work takes by running it in a forked child process. The child
 * resets its resident high-water mark, reads its resident size, runs the work, reads the
 * high-water mark again, and pipes a fixed-size report and then the work's result bytes back to
 * the parent. MeasurePeakMemory runs a conversion this way, also reading the allocation counter's
 * peak in the child, and adds the input's size to both figures. PeakMemoryMethod gives the text
 * that explains the figures.
 */
#include "bench/peak_memory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/allocation_counter.h"

namespace plimsett::bench {
namespace {

// A "VmRSS:"-style line of /proc/self/status, in bytes; 0 if missing.
std::size_t StatusBytes(const char* field) {
  // The first line that starts with the field name gives a number in KiB, scaled to bytes: "VmRSS:
  // 2048 kB" gives 2097152. If the file does not open, the field is missing or the number does not
  // parse, kib stays 0.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  std::size_t kib = 0;
  const std::size_t fieldLength = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, fieldLength) == 0) {
      std::sscanf(line + fieldLength, "%zu", &kib);
      break;
    }
  }
  std::fclose(status);
  return kib * 1024;
}

// Writing 5 to clear_refs sets VmHWM back to the present resident size.
bool ResetHighWaterMark() {
  std::FILE* clearRefs = std::fopen("/proc/self/clear_refs", "w");
  if (clearRefs == nullptr) return false;
  // fputs may only buffer the text, so a failed write can first show at fclose; both results are
  // needed.
  const bool written = std::fputs("5", clearRefs) >= 0;
  return std::fclose(clearRefs) == 0 && written;
}

// What the child sends back through the pipe before its work's result.
struct ChildReport {
  ChildMemory memory;
  bool done;
};

}  // namespace

bool RunInChild(const std::function<void(void* result)>& work, void* result, std::size_t size,
                ChildMemory& memory, std::string& error) {
  int pipes[2];
  if (pipe(pipes) != 0) {
    error = "pipe failed";
    return false;
  }
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t child = fork();
  if (child == 0) {
    close(pipes[0]);
    ChildReport report{};
    // The reset comes before VmRSS is read, so highWater minus before is the rise the work alone
    // caused.
    report.memory.highWaterReset = ResetHighWaterMark();
    report.memory.before = StatusBytes("VmRSS:");
    work(result);
    report.memory.highWater = StatusBytes("VmHWM:");
    report.done = true;
    // The report goes first, then exactly `size` bytes of result, the order the parent reads them
    // in.
    const bool sent = write(pipes[1], &report, sizeof report) == sizeof report &&
                      write(pipes[1], result, size) == static_cast<ssize_t>(size);
    // _exit runs no exit handlers and flushes no stdio buffers copied from the parent.
    _exit(sent ? 0 : 1);
  }
  // With its own write end closed, the parent's read sees end of file if the child dies early, and
  // does not wait forever.
  close(pipes[1]);
  ChildReport report{};
  const bool received =
      child > 0 && read(pipes[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report) &&
      read(pipes[0], result, size) == static_cast<ssize_t>(size);
  close(pipes[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  // Success needs both reads whole, done set, a normal exit and status 0.
  if (!received || !report.done || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = child > 0 ? "the measuring child failed" : "fork failed";
    return false;
  }
  memory = report.memory;
  return true;
}

PeakMemory MeasurePeakMemory(Text (*convert)(std::string_view), const Text& input) {
  PeakMemory peak;
  peak.input = input.size();
  struct Result {
    std::size_t allocatedPeak;
    std::size_t output;
  } result{};
  ChildMemory memory;
  const bool ran = RunInChild(
      [&](void* into) {
        Result& r = *static_cast<Result*>(into);
        StartCountingAllocations();
        const Text output = convert(input);
        r.allocatedPeak = PeakAllocatedBytes();
        r.output = output.size();
      },
      &result, sizeof result, memory, peak.error);
  if (!ran) return peak;
  peak.measured = true;
  peak.output = result.output;
  // Clamped to 0 so that the unsigned subtraction cannot wrap.
  const std::size_t rise = memory.highWater > memory.before ? memory.highWater - memory.before : 0;
  // The input was resident before the fork, so the rise leaves it out: a 64 MiB input with an 80
  // MiB rise gives 144 MiB.
  peak.resident = input.size() + rise;
  peak.allocated = input.size() + result.allocatedPeak;
  peak.highWaterReset = memory.highWaterReset;
  return peak;
}

std::string_view PeakMemoryMethod() {
  return "limit: 1.1 x (input + output) + 1 MiB. Each conversion runs once, fresh, in a\n"
         "forked child. peak: the input plus the rise of the child's VmHWM over its VmRSS\n"
         "just before the call (VmHWM reset through /proc/self/clear_refs): the pages the\n"
         "conversion touched. allocated: the input plus the most bytes held through\n"
         "operator new at once (counted by a replacement in this program), touched or not;\n"
         "the decoder reserves its worst case, 4/3 of the input, and touches what it writes.";
}

}  // namespace plimsett::bench
