/*
** runtime/application/jit_debug.cpp
** The debugger hook for code compiled at run time, and the plug-in entry
** points that are kept only so that older plug-ins load.
*/
#include "qor/jitdebug.h"
#include "qor/pluginentries.h"

extern "C" {

struct jit_descriptor __jit_debug_descriptor = {1, JIT_NOACTION, nullptr, nullptr};

// The debugger's breakpoint: it must stay a real call, so the body holds
// something the compiler may not drop and the routine is never inlined.
__attribute__((noinline)) void __jit_debug_register_code(void) {
    __asm__ volatile("" ::: "memory");
}

qlong jitdebugcallback(struct jit_descriptor image) {
    __jit_debug_descriptor = image;
    __jit_debug_register_code();
    return static_cast<qlong>(image.version);
}

qlong rescopy(void) { return -1; }
void notify_free(void) {}
void inspector_open(void) {}
void sparkle_checkforupdates(void) {}

} // extern "C"
