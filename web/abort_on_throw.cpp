// The libc++ for wasm32 is built without exceptions, so the module has no
// unwinder: a throw (a result larger than memory, a code page the module
// does not carry) ends the call in a trap, which the page's worker catches
// and reports. The module checks what it can before it calls.
#include <cstddef>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { __builtin_trap(); }

[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) { __builtin_trap(); }

}
