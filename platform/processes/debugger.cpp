/*
** platform/processes/debugger.cpp
** The attached debugger, as the kernel reports it: the tracer's process
** id in /proc/self/status, and SIGTRAP to stop in it.
*/
#include "platform/processes/debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qor::platform {

bool debugger_attached() {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    std::fclose(status);
    return tracer != 0;
}

void debugger_break() {
    if (debugger_attached())
        std::raise(SIGTRAP);
}

} // namespace qor::platform
