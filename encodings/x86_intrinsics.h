// <immintrin.h> for the files of the AVX-512 paths, which include it only
// where PLIMSETT_X86_VECTORS is set. GCC 12 takes the undefined vectors
// inside its own intrinsics for uninitialised variables: that warning is
// off for the rest of such a file.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
