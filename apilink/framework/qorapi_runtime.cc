/*
** apilink/framework/qorapi_runtime.cc
** What the framework's entries share: "abi_set", which the program calls
** once before it hands over any slot, and the end of a process that
** called an entry whose slot the program never filled.
*/
#include <cstdio>
#include <cstdlib>

namespace {

int abi_version = 0;

} // namespace

extern "C" {

__attribute__((visibility("default"))) void abi_set(int version) { abi_version = version; }

// Reached from an entry's trap with the entry's name; there is no
// function to go on to, so the process ends here.
__attribute__((visibility("hidden"), noreturn)) void qorapi_unfilled(const char *name) {
    std::fprintf(stderr, "QorAPI.framework: %s called before the program handed it over (abi %d)\n",
                 name, abi_version);
    std::fflush(stderr);
    std::abort();
}

} // extern "C"
