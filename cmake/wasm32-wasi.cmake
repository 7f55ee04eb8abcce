# WebAssembly for the web page: Debian's clang 19 with wasi-libc and the
# libc++ built for wasm32. The module is a WASI reactor; the page answers
# its few WASI imports itself. No processor probing: only the portable
# paths of the core are built in, with WebAssembly SIMD (128-bit vectors,
# in every engine since 2021) where the core has a vector path for it, and
# for the compiler's own vectorising.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
set(CMAKE_EXECUTABLE_SUFFIX ".wasm")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Linked with wasm-ld 19 beside the compiler; without symbols or names.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,--strip-all")
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128")
