/*
** platform/system/os_facts.cpp
** Process and machine facts on Linux: /proc for the executable and the
** arguments, uname for the kernel, sysconf for processors and memory.
*/
#include "platform/system/os_facts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace qor::platform {

// Each question is answered afresh from the kernel or the C library and no state is kept, so the
// functions can be called in any order. A failed system call comes back as an empty value, or as 1
// processor and 0 bytes of memory, not as an error code. parse_release works on text alone, such
// as the release that kernel_identity gives.
std::string executable_path() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return std::string(path, static_cast<size_t>(n));
}

KernelIdentity kernel_identity() {
    struct utsname u;
    if (uname(&u) != 0)
        return {};
    return {u.release, u.machine};
}

bool parse_release(const std::string &release, long &major, long &minor, long &bugfix) {
    major = minor = bugfix = 0;
    long *fields[] = {&major, &minor, &bugfix};
    const char *p = release.c_str();
    int read = 0;
    // Reading stops at the first part that does not fit and the rest stay 0: "6.1-rc2" gives 6, 1,
    // 0.
    for (long *field : fields) {
        if (*p < '0' || *p > '9')
            break;
        char *end = nullptr;
        // strtol reports overflow only through errno and never clears it, so an old error would
        // look like a new one.
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        if (errno != 0 || value < 0)
            break;
        *field = value;
        read++;
        p = end;
        if (*p != '.')
            break;
        p++;
    }
    if (read == 0) {
        major = minor = bugfix = 0;
        return false;
    }
    return true;
}

std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        // Each argument ends in a zero byte, and empty ones are kept: "a\0\0b\0" gives "a", "" and
        // "b".
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return args;
}

std::string process_name() { return program_invocation_short_name; }

std::string host_name() {
    // The zeroed last byte is never handed to gethostname, so even a cut-off name is terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

long processor_count() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : 1;
}

long long physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<long long>(pages) * size : 0;
}

} // namespace qor::platform
