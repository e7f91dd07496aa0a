/*
** runtime/ipc/remote_trace.cpp
** The remote-object layer's trace lines: off unless the application's IPC
** debugging is on, and stamped so lines of two processes can be merged.
*/
#include "runtime/application/application_record.h"
#include "runtime/ipc/ipc_internal.h"
#include "qor/post.h"

#include <cstdarg>
#include <cstdio>
#include <sys/time.h>

namespace qor {

bool remote_trace_on() { return g_qorremote_cpost_enable != 0; }

void remote_trace(const char *fmt, ...) {
    if (!g_qorremote_cpost_enable)
        return;
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    timeval now{};
    ::gettimeofday(&now, nullptr);
    cpost("QOR (%d.%6d): %s", int(now.tv_sec), int(now.tv_usec), text);
}

} // namespace qor
