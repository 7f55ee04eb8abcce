/*
 * Answers whether the processor has AVX2 or the AVX-512 subsets, asked at run time through the
 * compiler's CPU feature builtins on x86 GCC-compatible builds; in other builds every check
 * reports false.
 */
#include "core/processor.h"

namespace plimsett::detail {

// __builtin_cpu_supports also checks that the system saves the registers.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

bool ProcessorHasAvx512Bw() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
}

bool ProcessorHasAvx512Vbmi2() {
  // The further queries rely on ProcessorHasAvx512Bw having already run __builtin_cpu_init.
  return ProcessorHasAvx512Bw() && __builtin_cpu_supports("avx512vbmi") != 0 &&
         __builtin_cpu_supports("avx512vbmi2") != 0;
}
#else
bool ProcessorHasAvx2() { return false; }
bool ProcessorHasAvx512Bw() { return false; }
bool ProcessorHasAvx512Vbmi2() { return false; }
#endif

}  // namespace plimsett::detail
