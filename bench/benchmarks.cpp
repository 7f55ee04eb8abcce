/*
 * Registers every timed run with Google Benchmark. For each size there is a memcpy run, and for
 * each input kind there are hot, fresh and fresh-fill runs, plus a literal run on small byte-set
 * inputs. FunctionsOf picks a kind's conversion from two tables indexed by Form. OutputLength
 * caches result lengths, and Input caches inputs, so PrepareInputs can make both before any
 * timing. Each run reports bytes of input per second.
 */
#include "bench/benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/byte_set_text.h"
#include "core/forms.h"
#include "tests/support/literal_composition.h"

namespace plimsett::bench {
namespace {

// Wraps a form-taking conversion as captureless lambdas, which convert to the plain function
// pointers ConversionFunctions holds. The null `literal` keeps RegisterBenchmarks from adding a
// literal run for these forms.
template <Form kForm>
constexpr ConversionFunctions kEncodeIn{
    [](std::string_view text, Text& out) { EncodeInFormInto(kForm, text, out); },
    [](std::string_view text) { return EncodeInForm(kForm, text); }, nullptr};
template <Form kForm>
constexpr ConversionFunctions kDecodeIn{
    [](std::string_view text, Text& out) { DecodeInFormInto(kForm, text, out); },
    [](std::string_view text) { return DecodeInForm(kForm, text); }, nullptr};

// By form, the byte-set text first.
constexpr ConversionFunctions kEncode[] = {
    {EncodeByteSetTextInto, EncodeByteSetText, reference::EncodeByPrimitives},
    kEncodeIn<Form::kSigned>,
    kEncodeIn<Form::kHex>,
    kEncodeIn<Form::k0x>,
    kEncodeIn<Form::kEscape>};
constexpr ConversionFunctions kDecode[] = {
    {DecodeByteSetTextInto, DecodeByteSetText, reference::DecodeByPrimitives},
    kDecodeIn<Form::kSigned>,
    kDecodeIn<Form::kHex>,
    kDecodeIn<Form::k0x>,
    kDecodeIn<Form::kEscape>};

// The last segment of a benchmark name; "?" is reached only by a value outside the enum.
std::string_view MeasureName(Measure measure) {
  switch (measure) {
    case Measure::kHot:
      return "hot";
    case Measure::kFresh:
      return "fresh";
    case Measure::kFreshFill:
      return "fresh-fill";
    case Measure::kLiteral:
      return "literal";
  }
  return "?";
}

// "64MiB": a size as one word of a benchmark name.
std::string SizeTag(std::size_t size) {
  std::string name = SizeName(size);
  // Relies on SizeName always putting one space between number and unit.
  name.erase(name.find(' '), 1);
  return name;
}

void CountBytes(benchmark::State& state, std::size_t size) {
  // Counts input bytes, not output bytes, so rates of encode and decode compare by what was fed.
  // For example, 1000 iterations of 1 KiB give 1,024,000 bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void RunHot(benchmark::State& state, const InputKind* kind, std::size_t size) {
  const Text& input = Input(*kind, size);
  const ConversionFunctions& functions = FunctionsOf(*kind);
  Text output;
  functions.into(input, output);  // the buffer reaches its size untimed
  for (auto _ : state) {
    functions.into(input, output);
    // Together with ClobberMemory, keeps the compiler from dropping the conversion's writes as
    // unused.
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, size);
}

// The result is freed inside the timing, as a click frees it too.
void RunFresh(benchmark::State& state, const InputKind* kind, std::size_t size) {
  const Text& input = Input(*kind, size);
  const ConversionFunctions& functions = FunctionsOf(*kind);
  for (auto _ : state) {
    Text output = functions.fresh(input);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, size);
}

// The least a fresh result can cost: memory of its length from the same
// allocator, every page of it touched, and freed again.
void RunFreshFill(benchmark::State& state, const InputKind* kind, std::size_t size) {
  // The length is cached by PrepareInputs, so no conversion runs here.
  const std::size_t length = OutputLength(*kind, size);
  for (auto _ : state) {
    // Constructing with '\0' writes every byte, which touches every page the allocator hands out.
    Text output(length, '\0');
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, size);
}

void RunLiteral(benchmark::State& state, const InputKind* kind, std::size_t size) {
  const Text& input = Input(*kind, size);
  const ConversionFunctions& functions = FunctionsOf(*kind);
  // A comparison is only worth making between equal results.
  if (functions.literal(input) != functions.fresh(input)) {
    state.SkipWithError("the fused conversion differs from the literal composition");
    return;
  }
  for (auto _ : state) {
    Text output = functions.literal(input);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, size);
}

void RunMemcpy(benchmark::State& state, std::size_t size) {
  // Both buffers are written before timing, so their pages are already mapped when memcpy runs.
  std::vector<char> from(size, 'x');
  std::vector<char> to(size, 'y');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, size);
}

template <typename... Args>
void Register(const std::string& name, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

const ConversionFunctions& FunctionsOf(const InputKind& kind) {
  const auto form = static_cast<std::size_t>(kind.form);
  return kind.conversion == Conversion::kEncode ? kEncode[form] : kDecode[form];
}

std::string_view ConversionName(Conversion conversion) {
  return conversion == Conversion::kEncode ? "encode" : "decode";
}

std::size_t OutputLength(const InputKind& kind, std::size_t size) {
  // Keyed by the kind's address, so `kind` must be one of InputKinds(). A first call makes the
  // input and runs the fresh conversion once.
  static std::map<std::pair<const InputKind*, std::size_t>, std::size_t> lengths;
  // Inserts a zero and fills it only when the key is new; repeat calls just look it up.
  const auto [at, isNew] = lengths.try_emplace({&kind, size}, 0);
  if (isNew) at->second = FunctionsOf(kind).fresh(Input(kind, size)).size();
  return at->second;
}

std::string BenchmarkName(const InputKind& kind, std::size_t size, Measure measure) {
  // For example "encode/mixed/64KiB/hot".
  std::string name(ConversionName(kind.conversion));
  name.append("/").append(kind.name).append("/").append(SizeTag(size));
  return name.append("/").append(MeasureName(measure));
}

std::string MemcpyBenchmarkName(std::size_t size) { return "memcpy/" + SizeTag(size); }

void PrepareInputs() {
  for (const std::size_t size : kSizes) {
    // OutputLength makes each input through Input on its way, so both inputs and lengths exist
    // before the first timed run.
    for (const InputKind& kind : InputKinds()) OutputLength(kind, size);
  }
}

void RegisterBenchmarks() {
  for (const std::size_t size : kSizes) {
    Register(MemcpyBenchmarkName(size), RunMemcpy, size);
    for (const InputKind& kind : InputKinds()) {
      Register(BenchmarkName(kind, size, Measure::kHot), RunHot, &kind, size);
      Register(BenchmarkName(kind, size, Measure::kFresh), RunFresh, &kind, size);
      Register(BenchmarkName(kind, size, Measure::kFreshFill), RunFreshFill, &kind, size);
      // Only the byte-set text's entries have a literal function. Of kSizes, 1 KiB, 64 KiB and 1
      // MiB qualify, but 64 MiB does not.
      if (size <= kLiteralLimit && FunctionsOf(kind).literal != nullptr) {
        Register(BenchmarkName(kind, size, Measure::kLiteral), RunLiteral, &kind, size);
      }
    }
  }
}

}  // namespace plimsett::bench
