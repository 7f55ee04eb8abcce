// What the processor offers beyond the build's baseline, asked at run time,
// so that one program can use AVX2 or AVX-512 where they are and still run
// where they are not.
#pragma once

namespace plimsett::detail {

// True where the processor has AVX2 and the system saves its 32-byte
// registers; false on every other processor and in builds for other kinds.
bool ProcessorHasAvx2();

// True where the processor has AVX-512 with its byte and word instructions
// (F and BW) and the system saves its 64-byte registers; false elsewhere.
bool ProcessorHasAvx512Bw();

// True where the processor has, besides that, AVX-512 VBMI and VBMI2 (byte
// permutes and byte compression).
bool ProcessorHasAvx512Vbmi2();

}  // namespace plimsett::detail
