/*
** core/posting/debug_printf.cpp
** Formatted text for the debugger output rather than the console.
*/
#include "platform/system/debug_output.h"
#include "qor/utils.h"

#include <cstdio>

extern "C" {

void debug_printf(const char *fmt, ...) {
    if (!fmt)
        return;
    char text[200];
    va_list args;
    va_start(args, fmt);
    vsnprintf_zero(text, sizeof text, fmt, args);
    va_end(args);
    unsigned char pascal[256];
    ctopcpy(pascal, text);
    qor::platform::debug_output(pascal);
}

} // extern "C"
