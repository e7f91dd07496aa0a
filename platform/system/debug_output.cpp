/*
** platform/system/debug_output.cpp
** Debugger text on Linux: there is no system debugger console to write
** to, so each text becomes one line on standard error, where a debugger
** or the terminal that started the program shows it.
*/
#include "platform/system/debug_output.h"

#include <cstdio>

namespace qor::platform {

void debug_output(const unsigned char *pascal) {
    if (!pascal)
        return;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(pascal[0]),
                 reinterpret_cast<const char *>(pascal + 1));
    std::fflush(stderr);
}

} // namespace qor::platform
