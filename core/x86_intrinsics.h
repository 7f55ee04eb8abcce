// <immintrin.h> for the files of the AVX-512 paths, which include it only
// where they are built for x86. GCC 12 takes the undefined vectors inside
// its own intrinsics for uninitialised variables: those warnings are off for
// the rest of such a file.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
