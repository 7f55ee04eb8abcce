// What the processor offers beyond the build's baseline, asked at run time,
// so that one program can use AVX2 where it is and still run where it is
// not.
#pragma once

namespace plimsett::detail {

// True where the processor has AVX2 and the system saves its 32-byte
// registers; false on every other processor and in builds for other kinds.
bool ProcessorHasAvx2();

}  // namespace plimsett::detail
