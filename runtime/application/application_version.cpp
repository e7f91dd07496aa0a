/*
** runtime/application/application_version.cpp
** The version line: the version number from the application's version,
** and the platform this build was made for, never a word copied from
** another system's build.
*/
#include "runtime/application/application_version.h"
#include "qor/startup.h"

#include <cstdint>
#include <cstdio>

namespace qor {

const char *application_platformword() {
#if defined(__linux__)
    return "linux";
#else
    return "unix";
#endif
}

void application_versionline(char *buffer, std::size_t size) {
    if (!buffer || size == 0)
        return;
    const unsigned v = static_cast<uint16_t>(get_qorversion());
    std::snprintf(buffer, size, "Version %u.%u.%u (64-bit %s)", (v >> 8) & 15, (v >> 4) & 15,
                  v & 15, application_platformword());
}

} // namespace qor
