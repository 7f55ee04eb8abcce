/*
 * Prints the benchmark report from the best times and the peak-memory and stream rows: tables of
 * input MB/s and of ratios to memcpy, to a fresh fill and to the byte-set text, then one line per
 * goal. Each judged row is passed to a Goal, which keeps the worst value seen and the row it came
 * from. Goals routes a row to its goal by conversion, size, form and hard case. PrintReport fills
 * the tables in order on one shared Goals, so the summary at the end covers all of them, and its
 * result depends only on the errors BestTimes gives, not on missed goals.
 */
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "bench/benchmarks.h"
#include "core/forms.h"

namespace plimsett::bench {
namespace {

// Judged as memcpy's time over the conversion's time, which is the conversion's rate over memcpy's
// rate: with memcpy at 10000 MB/s, an encode needs 1500 MB/s.
constexpr double kEncodeHotGoal = 0.15;  // of the hot memcpy rate, in input bytes
constexpr double kDecodeHotGoal = 0.09;
// Fill 10 ms and hot 40 ms allow a fresh time of up to 55 ms.
constexpr double kFreshGoal = 1.10;  // times (fresh fill + hot)
constexpr double kPeakFactor = 1.1;  // times (input + output), plus:
// With 64 MiB in and 85 MiB out, the limit is 1.1 x 149 + 1 = 164.9 MiB.
constexpr double kPeakAllowance = static_cast<double>(kMiB);
// Time per byte may grow from 1 MiB to 64 MiB as the input leaves the
// caches, as far as memcpy's own time per byte grows there (and by 2 in any
// case); something quadratic would grow 64 times.
constexpr double kGrowthFloor = 2.0;
// The other forms against the byte-set text: hex and 0x at least as fast,
// signed and escape within 1.2 times its time.
constexpr double kFormFastGoal = 1.0;
// Judged as the decimal time over the form's time, so 0.833 lets the form take up to 1.2 times as
// long.
constexpr double kFormNearGoal = 1 / 1.2;
// A gibibyte through the chunked coders of a form grows memory by no more.
constexpr double kStreamRiseGoal = 4.0 * kMiB;

// The worst value of one goal over the rows in its scope.
class Goal {
 public:
  // With atLeast true a value must be at least the limit and the worst is the smallest; with it
  // false, at most the limit and the worst is the largest.
  Goal(std::string text, std::string scope, double limit, bool atLeast)
      : text_(std::move(text)), scope_(std::move(scope)), limit_(limit), atLeast_(atLeast) {}

  // Takes one row's value and says whether it meets the goal.
  const char* Check(double value, const std::string& where) {
    // The first value always becomes the worst; on a tie the earlier row keeps its place.
    if (!seen_ || (atLeast_ ? value < worst_ : value > worst_)) {
      worst_ = value;
      where_ = where;
    }
    seen_ = true;
    return Meets(value) ? "ok" : "MISS";
  }

  void Print(std::FILE* out) const {
    std::fprintf(out, "  %-33s %-24s", text_.c_str(), scope_.c_str());
    if (!seen_) {
      std::fprintf(out, " not measured\n");
      return;
    }
    // How far the worst row lies on its side of the limit.
    const double margin = std::abs(atLeast_ ? worst_ / limit_ - 1 : limit_ / worst_ - 1);
    std::fprintf(out, " %6.3f  %-24s %s by %.0f%%\n", worst_, where_.c_str(),
                 Meets(worst_) ? "met" : "MISSED", 100 * margin);
  }

 private:
  bool Meets(double value) const { return atLeast_ ? value >= limit_ : value <= limit_; }

  std::string text_;
  std::string scope_;
  double limit_;
  bool atLeast_;
  bool seen_ = false;
  double worst_ = 0;
  std::string where_;
};

// The rate goals are about long texts, which no cache holds. Below that
// size memcpy runs from the caches at several times the memory's rate; those
// rows are shown against the same goal, in a scope of their own.
struct Goals {
  // Goals with an empty text print a blank label and so read as further scopes of the goal on the
  // line above.
  Goal encodeHot{"encode hot >= 0.15 x memcpy", "64 MiB", kEncodeHotGoal, true};
  Goal encodeHotCached{"", "1 KiB..1 MiB, in cache", kEncodeHotGoal, true};
  Goal decodeHot{"decode hot >= 0.09 x memcpy", "64 MiB, written form", kDecodeHotGoal, true};
  Goal decodeHotHard{"", "64 MiB, hard cases", kDecodeHotGoal, true};
  Goal decodeHotCached{"", "1 KiB..1 MiB, in cache", kDecodeHotGoal, true};
  Goal fresh{"fresh <= 1.10 x (fill + hot)", "every size and input", kFreshGoal, false};
  // The limit is 1.0 because PrintPeakRows passes each resident figure as a share of its own
  // limit; growth is passed the same way.
  Goal peak{"peak <= 1.1 x (in+out) + 1 MiB", "64 MiB (share of limit)", 1.0, false};
  Goal growth{"nothing quadratic", "1 -> 64 MiB (of limit)", 1.0, false};
  Goal formFast{"hex, 0x >= decimal (x decimal)", "64 MiB, both ways", kFormFastGoal, true};
  Goal formFastCached{"", "1 KiB..1 MiB, both ways", kFormFastGoal, true};
  Goal formNear{"signed, escape >= decimal / 1.2", "64 MiB, both ways", kFormNearGoal, true};
  Goal formNearCached{"", "1 KiB..1 MiB, both ways", kFormNearGoal, true};
  // The limit is 4, in MiB, matching the rise PrintStreamRows passes.
  Goal stream{"a GiB streamed: rise <= 4 MiB", "every form (MiB)", kStreamRiseGoal / kMiB, false};

  // Every size below kLargestSize goes to a cached scope; hex and 0x go to the fast goals, every
  // other form to the near goals.
  Goal& FormGoal(Form form, std::size_t size) {
    const bool fast = form == Form::kHex || form == Form::k0x;
    if (size < kLargestSize) return fast ? formFastCached : formNearCached;
    return fast ? formFast : formNear;
  }

  // At the largest size, decode rows are split between hard cases and the written form; below it,
  // only the conversion decides.
  Goal& HotGoal(const InputKind& kind, std::size_t size) {
    if (size < kLargestSize) {
      return kind.conversion == Conversion::kEncode ? encodeHotCached : decodeHotCached;
    }
    if (kind.conversion == Conversion::kEncode) return encodeHot;
    return kind.hardCase ? decodeHotHard : decodeHot;
  }
};

// 64 MiB, 67108864 bytes, in 0.05 s gives 1342 MB/s.
double MBps(std::size_t bytes, double seconds) {
  return static_cast<double>(bytes) / seconds / 1e6;
}

// An empty value prints "-"; snprintf cuts the text at 31 characters.
std::string Number(std::optional<double> value, const char* format) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::string Where(const InputKind& kind, std::size_t size) {
  return std::string(kind.name) + " " + SizeName(size);
}

void PrintConversionRows(std::FILE* out, Conversion conversion, const BestTimes& times,
                         Goals& goals) {
  std::fprintf(out, "%-14s %-7s %6s %8s %8s %-10s %8s %8s %-11s %8s %7s\n",
               std::string(ConversionName(conversion)).c_str(), "size", "out/in", "hot", "memcpy",
               "hot/memcpy", "fresh", "fill", "fresh/(f+h)", "literal", "x lit.");
  for (const InputKind& kind : InputKinds()) {
    if (kind.conversion != conversion) continue;
    for (const std::size_t size : kSizes) {
      const auto hot = times.Seconds(BenchmarkName(kind, size, Measure::kHot));
      // *hot is read below without a check, so a row without a hot time is left out whole; other
      // missing times print "-".
      if (!hot) continue;
      const auto fresh = times.Seconds(BenchmarkName(kind, size, Measure::kFresh));
      const auto fill = times.Seconds(BenchmarkName(kind, size, Measure::kFreshFill));
      const auto literal = times.Seconds(BenchmarkName(kind, size, Measure::kLiteral));
      const auto memcpy = times.Seconds(MemcpyBenchmarkName(size));
      const auto speed = [&](std::optional<double> seconds) -> std::optional<double> {
        if (!seconds) return std::nullopt;
        return MBps(size, *seconds);
      };
      // The goals against the machine's limits are the byte-set text's;
      // the other forms are held against it (PrintFormRows).
      const bool judged = kind.form == Form::kDecimal;
      std::string hotRatio = "-";
      if (memcpy) {
        // memcpy 5 ms and hot 25 ms give 0.200: the conversion runs at a fifth of memcpy's rate.
        const double ratio = *memcpy / *hot;
        hotRatio = Number(ratio, "%.3f") + " " +
                   (judged ? goals.HotGoal(kind, size).Check(ratio, Where(kind, size)) : "");
      }
      std::string freshRatio = "-";
      if (fresh && fill) {
        // Fill 10 ms, hot 40 ms and fresh 52 ms give 1.04, within the 1.10 goal.
        const double ratio = *fresh / (*fill + *hot);
        freshRatio = Number(ratio, "%.2f") + " " +
                     (judged ? goals.fresh.Check(ratio, Where(kind, size)) : "");
      }
      std::optional<double> timesFaster;
      // Literal time over fresh time: how many times faster the fresh run is than the primitives
      // composed step by step.
      if (literal && fresh) timesFaster = *literal / *fresh;
      const double outIn =
          static_cast<double>(OutputLength(kind, size)) / static_cast<double>(size);
      std::fprintf(out, "  %-12s %-7s %6.3f %8.0f %8s %-10s %8s %8s %-11s %8s %7s\n",
                   std::string(kind.name).c_str(), SizeName(size).c_str(), outIn, MBps(size, *hot),
                   Number(speed(memcpy), "%.0f").c_str(), hotRatio.c_str(),
                   Number(speed(fresh), "%.0f").c_str(), Number(speed(fill), "%.0f").c_str(),
                   freshRatio.c_str(), Number(speed(literal), "%.1f").c_str(),
                   Number(timesFaster, "%.0f").c_str());
    }
  }
}

// Time per byte at 64 MiB against 1 MiB, as a share of what memcpy's own
// growth allows. Only from 1 MiB up: a smaller input, converted again and
// again, is partly learnt by the branch predictor, and a small fresh output
// comes from the heap instead of new pages; either would read as growth.
std::optional<double> GrowthPerByte(std::optional<double> smallSeconds,
                                    std::optional<double> largeSeconds, std::size_t small,
                                    std::size_t large) {
  // The time ratio scaled by the size ratio: 0.2 ms at 1 MiB and 20 ms at 64 MiB give 100 / 64 =
  // 1.56, the growth of time per byte.
  if (!smallSeconds || !largeSeconds) return std::nullopt;
  return (*largeSeconds / *smallSeconds) * static_cast<double>(small) / static_cast<double>(large);
}

std::optional<double> GrowthLimit(const BestTimes& times, std::size_t small, std::size_t large) {
  const auto memcpyGrowth = GrowthPerByte(times.Seconds(MemcpyBenchmarkName(small)),
                                          times.Seconds(MemcpyBenchmarkName(large)), small, large);
  if (!memcpyGrowth) return std::nullopt;
  // memcpy growing 1.3 times gives a limit of 2; growing 3.1 times, a limit of 3.1.
  return std::max(kGrowthFloor, *memcpyGrowth);
}

void CheckGrowth(Goals& goals, const BestTimes& times, std::FILE* out) {
  const std::size_t small = kMiB;
  const std::size_t large = kLargestSize;
  const auto limit = GrowthLimit(times, small, large);
  // Without both memcpy times nothing is checked or printed, and the growth goal shows "not
  // measured".
  if (!limit) return;
  for (const InputKind& kind : InputKinds()) {
    for (const Measure measure : {Measure::kHot, Measure::kFresh}) {
      const auto growth =
          GrowthPerByte(times.Seconds(BenchmarkName(kind, small, measure)),
                        times.Seconds(BenchmarkName(kind, large, measure)), small, large);
      if (!growth) continue;
      // As a share of the limit, so 1.0 is the most allowed: a growth of 1.56 against a limit of 2
      // checks 0.78.
      goals.growth.Check(*growth / *limit,
                         std::string(kind.name) + (measure == Measure::kHot ? " hot" : " fresh"));
    }
  }
  std::fprintf(out,
               "\nTime per byte from %s to %s may grow %.2f times (memcpy's own growth, at "
               "least %.0f).\n",
               SizeName(small).c_str(), SizeName(large).c_str(), *limit, kGrowthFloor);
}

void PrintPeakRows(std::FILE* out, const std::vector<PeakRow>& peaks, Goals& goals) {
  // With no peak rows the section is left out and the peak goal stays unmeasured.
  if (peaks.empty()) return;
  std::fprintf(out, "\nPeak memory at %s: MiB, and as a multiple of input + output\n",
               SizeName(kLargestSize).c_str());
  std::fprintf(out, "%-21s %7s %7s %7s %8s %7s %-5s %9s %7s\n", "", "input", "output", "limit",
               "peak", "x(i+o)", "", "allocated", "x(i+o)");
  for (const PeakRow& row : peaks) {
    const std::string name =
        std::string(ConversionName(row.kind->conversion)) + " " + std::string(row.kind->name);
    const PeakMemory& peak = row.peak;
    if (!peak.measured) {
      std::fprintf(out, "  %-19s not measured: %s\n", name.c_str(), peak.error.c_str());
      continue;
    }
    const auto mib = [](std::size_t bytes) { return static_cast<double>(bytes) / kMiB; };
    const auto inOut = static_cast<double>(peak.input + peak.output);
    const double limit = kPeakFactor * inOut + kPeakAllowance;
    const std::string where(row.kind->name);
    // Only the resident figure is judged; allocated is shown beside it for comparison.
    const char* verdict = goals.peak.Check(static_cast<double>(peak.resident) / limit, where);
    std::fprintf(out, "  %-19s %7.1f %7.1f %7.1f %8.1f %7.3f %-5s %9.1f %7.3f\n", name.c_str(),
                 mib(peak.input), mib(peak.output), limit / kMiB, mib(peak.resident),
                 static_cast<double>(peak.resident) / inOut, verdict, mib(peak.allocated),
                 static_cast<double>(peak.allocated) / inOut);
    if (!peak.highWaterReset) std::fprintf(out, "    (VmHWM could not be reset: an upper bound)\n");
  }
  std::fprintf(out, "%.*s\n", static_cast<int>(PeakMemoryMethod().size()),
               PeakMemoryMethod().data());
}

// The byte-set text's kind of the same text and way as `kind`.
const InputKind* DecimalOf(const InputKind& kind) {
  // A kind is matched by its name and conversion alone; nullptr when the list holds no such kind.
  const std::string_view name = kind.conversion == Conversion::kEncode ? "mixed" : "mixed.bst";
  for (const InputKind& other : InputKinds()) {
    if (other.name == name && other.conversion == kind.conversion) return &other;
  }
  return nullptr;
}

void PrintFormRows(std::FILE* out, const BestTimes& times, Goals& goals) {
  std::fprintf(out,
               "\nThe other forms against the byte-set text, on the same mixed text, hot: MB/s of\n"
               "input, and the byte-set text's time over the form's (more is faster) for as\n"
               "much input (judged), and for as many bytes of the text (decode: bytes read)\n");
  std::fprintf(out, "%-7s %-7s %-7s %8s %8s %-14s %9s\n", "form", "way", "size", "MB/s", "decimal",
               "x decimal", "per byte");
  for (const InputKind& kind : InputKinds()) {
    const InputKind* const decimal = DecimalOf(kind);
    // Decimal kinds are the base and are not compared with themselves; a kind without a base is
    // skipped.
    if (kind.form == Form::kDecimal || decimal == nullptr) continue;
    for (const std::size_t size : kSizes) {
      const auto hot = times.Seconds(BenchmarkName(kind, size, Measure::kHot));
      const auto base = times.Seconds(BenchmarkName(*decimal, size, Measure::kHot));
      if (!hot || !base) continue;
      // Decimal 30 ms against the form's 25 ms gives 1.2: the form is faster for as much input.
      const double ratio = *base / *hot;
      // Scaled by the output lengths, so decode compares time per byte of text: if the form's
      // input yields half the text of the decimal input, a ratio of 1.2 becomes 0.6.
      const double perByte = ratio * static_cast<double>(OutputLength(kind, size)) /
                             static_cast<double>(OutputLength(*decimal, size));
      const std::string where = std::string(kind.name) + " " + SizeName(size);
      std::fprintf(
          out, "%-7s %-7s %-7s %8.0f %8.0f %-14s %9.3f\n",
          std::string(FactsOf(kind.form).name).c_str(),
          std::string(ConversionName(kind.conversion)).c_str(), SizeName(size).c_str(),
          MBps(size, *hot), MBps(size, *base),
          (Number(ratio, "%.3f") + " " + goals.FormGoal(kind.form, size).Check(ratio, where))
              .c_str(),
          kind.conversion == Conversion::kEncode ? ratio : perByte);
    }
  }
}

void PrintStreamRows(std::FILE* out, const std::vector<StreamRow>& streams, Goals& goals) {
  if (streams.empty()) return;
  std::fprintf(out, "\nA gibibyte through the chunked coders, %zu KiB at a time\n",
               kStreamChunk / kKiB);
  std::fprintf(out, "%-9s %9s %8s %10s\n", "form", "written", "MB/s", "rise (MiB)");
  for (const StreamRow& row : streams) {
    const std::string name(FactsOf(row.form).name);
    const StreamRun& run = row.run;
    if (!run.measured) {
      std::fprintf(out, "  %-7s not measured: %s\n", name.c_str(), run.error.c_str());
      continue;
    }
    // In MiB, the unit of the stream goal's limit.
    const double rise = static_cast<double>(run.peakRise) / kMiB;
    std::fprintf(out, "  %-7s %7.0f MiB %8.0f %10.2f %s\n", name.c_str(),
                 static_cast<double>(run.written) / kMiB,
                 static_cast<double>(kStreamBytes) / run.seconds / 1e6, rise,
                 goals.stream.Check(rise, name));
    if (!run.highWaterReset) std::fprintf(out, "    (VmHWM could not be reset: an upper bound)\n");
  }
  std::fprintf(out, "%.*s\n", static_cast<int>(StreamMethod().size()), StreamMethod().data());
}

void PrintInputs(std::FILE* out) {
  std::fprintf(out, "inputs:\n");
  for (const InputKind& kind : InputKinds()) {
    std::fprintf(out, "  %-12s %.*s\n", std::string(kind.name).c_str(),
                 static_cast<int>(kind.description.size()), kind.description.data());
  }
}

}  // namespace

bool PrintReport(std::FILE* out, const RunConditions& conditions, const BestTimes& times,
                 const std::vector<PeakRow>& peaks, const std::vector<StreamRow>& streams) {
  std::fprintf(out, "Plimsett conversions against the machine's own limits\n");
  std::fprintf(out, "machine: %s\ndate: %s\nbuild: %s\n", conditions.machine.c_str(),
               conditions.date.c_str(), conditions.build.c_str());
  std::fprintf(out, "load average (1 min): %s before, %s after\n", conditions.loadBefore.c_str(),
               conditions.loadAfter.c_str());
  std::fprintf(out,
               "times: %s.\n"
               "MB/s of input (10^6 bytes). hot: output buffer reused; fresh: a new output,\n"
               "freed again; fill: a new output of the same length, only memset; literal: the\n"
               "primitives composed step by step; x lit.: literal time / fresh time\n",
               conditions.repetitions.c_str());
  PrintInputs(out);
  std::fprintf(out, "\n");
  Goals goals;
  PrintConversionRows(out, Conversion::kEncode, times, goals);
  PrintConversionRows(out, Conversion::kDecode, times, goals);
  PrintFormRows(out, times, goals);
  // Growth is checked from the times alone, so it can follow the tables; the summary below must
  // come after every Check.
  CheckGrowth(goals, times, out);
  PrintPeakRows(out, peaks, goals);
  PrintStreamRows(out, streams, goals);

  std::fprintf(out, "\nGoals %-27s %-24s %6s  %-24s\n", "", "scope", "worst", "where");
  for (const Goal* goal :
       {&goals.encodeHot, &goals.encodeHotCached, &goals.decodeHot, &goals.decodeHotHard,
        &goals.decodeHotCached, &goals.fresh, &goals.peak, &goals.growth, &goals.formFast,
        &goals.formFastCached, &goals.formNear, &goals.formNearCached, &goals.stream}) {
    goal->Print(out);
  }
  for (const std::string& error : times.Errors()) std::fprintf(out, "ERROR %s\n", error.c_str());
  // True only when BestTimes reports no error; missed goals still return true.
  return times.Errors().empty();
}

}  // namespace plimsett::bench
