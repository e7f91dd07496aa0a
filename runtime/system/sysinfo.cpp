/*
** runtime/system/sysinfo.cpp
** System information: the application's names, the operating system's
** version as text, numbers and packed digits, and process and machine
** facts as symbols, arrays and dictionaries.
*/
#include "core/utilities/c_edge.h"
#include "qor/sysinfo.h"

#include "platform/system/os_facts.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "runtime/system/sysinfo_internal.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

// Answers questions about the running program and its machine from the platform layer, as C
// strings, numbers, symbols, an array or a dictionary. The application's names are read once into
// two global buffers, and the kernel's identity once into a static record behind the text, numeric
// and packed versions; the other facts are fetched anew at each call. Work that builds strings
// runs inside qor::edge, so that running out of memory there ends in a fallback value and does not
// unwind through the C functions.
extern char **environ;

char g_qor_appfilename[SYSINFO_APPFILENAME_MAX];
char g_qor_appname[SYSINFO_APPNAME_MAX];

namespace {

// Copies UTF-8 text into a buffer of that size, never ending inside a
// character.
void copy_utf8(char *buffer, size_t size, const std::string &text) {
    // One byte is kept for the terminator, so size must be at least 1. When the text is cut, n
    // steps back while the first byte left out is a continuation byte: with size 5 and four
    // characters "abcé" (5 bytes), n starts at 4 on the second byte of "é", drops to 3, and "abc"
    // is copied.
    size_t n = text.size() < size ? text.size() : size - 1;
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string last_component(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void read_app_names() {
    // Without room to read the executable's name both stay empty.
    qor::edge([] {
        const std::string file = last_component(qor::platform::executable_path());
        copy_utf8(g_qor_appfilename, sizeof g_qor_appfilename, file);
        // The program's name is the executable's; without one it is the
        // product's own.
        copy_utf8(g_qor_appname, sizeof g_qor_appname, file.empty() ? "Qor" : file);
    });
}

struct OsVersion {
    std::string text;
    long major = 0, minor = 0, bugfix = 0;
};

// The static is filled by the first caller and then never changes, so the references and the text
// pointer handed out stay valid while the program runs. A fallback from a failed first read is
// kept as well.
const OsVersion &os_version() {
    // Without room to read it the version is unknown: zeros and no text.
    static const OsVersion v = qor::edge(OsVersion{}, [] {
        OsVersion o;
        const qor::platform::KernelIdentity k = qor::platform::kernel_identity();
        qor::platform::parse_release(k.release, o.major, o.minor, o.bugfix);
        o.text = "Linux " + k.release + " " + k.machine;
        return o;
    });
    return v;
}

void write_version(qlong *major, qlong *minor, qlong *bugfix) {
    const OsVersion &v = os_version();
    if (major)
        *major = v.major;
    if (minor)
        *minor = v.minor;
    if (bugfix)
        *bugfix = v.bugfix;
}

} // namespace

namespace qor {

qlong sysinfo_pack_version(qlong major, qlong minor, qlong bugfix) {
    // Each decimal digit gets four bits and only the last two digits of a number survive: 15
    // becomes 0x15, and 123 becomes 0x23. Version 5.15.0 therefore packs as 0x051500.
    auto bcd = [](qlong n) { return ((n / 10 % 10) << 4) | (n % 10); };
    const bool unknown = major == 0 && minor == 0 && bugfix == 0;
    if (unknown || major < 0 || minor < 0 || bugfix < 0)
        return 0;
    return (bcd(major) << 16) | (bcd(minor) << 8) | bcd(bugfix);
}

} // namespace qor

extern "C" {

// The name buffers are empty until this has run. It may be called repeatedly and from several
// threads: one call does the reading and the others wait for it.
void sysinfo_acquire(void) {
    static std::once_flag once;
    std::call_once(once, read_app_names);
}

const char *sysinfo_getappname(void) {
    sysinfo_acquire();
    // The symbol's thing is a plain character buffer under an object pointer's type, so whoever
    // reads it must cast it back to char * and not use it as an object.
    gensym("__#appname#__")->thing = reinterpret_cast<object *>(g_qor_appname);
    return g_qor_appname;
}

const char *sysinfo_getosversionstring(void) { return os_version().text.c_str(); }

void sysinfo_getosversion(qlong *major, qlong *minor, qlong *bugfix) {
    write_version(major, minor, bugfix);
}

void sysinfo_gestalt_get_sysvers(qlong *major, qlong *minor, qlong *bugfix) {
    write_version(major, minor, bugfix);
}

qlong sysinfo_gestalt_get_sysv(void) {
    const OsVersion &v = os_version();
    return qor::sysinfo_pack_version(v.major, v.minor, v.bugfix);
}

symbol *sysinfo_gestalt_get_systemversion(void) {
    return qor::edge(nullptr,
                     [] { return gensym(qor::platform::kernel_identity().release.c_str()); });
}

qlong sysinfo_gestalt_get_pid(void) { return static_cast<qlong>(getpid()); }

symbol *sysinfo_gestalt_get_processname(void) {
    return qor::edge(nullptr, [] { return gensym(qor::platform::process_name().c_str()); });
}

qlong sysinfo_gestalt_get_processorcount(void) { return qor::platform::processor_count(); }

qlong sysinfo_gestalt_get_physicalmemory(void) { return qor::platform::physical_memory(); }

symbol *sysinfo_gestalt_get_hostname(void) {
    return qor::edge(nullptr, [] { return gensym(qor::platform::host_name().c_str()); });
}

// Null stands for no arguments as well as for failure, so a caller never gets an empty array. No
// reference to the array is kept here.
atomarray *sysinfo_gestalt_get_arguments(void) {
    return qor::edge(nullptr, [&]() -> atomarray * {
        const std::vector<std::string> args = qor::platform::process_arguments();
        if (args.empty())
            return nullptr;
        atomarray *a = atomarray_new(0, nullptr);
        if (!a)
            return nullptr;
        for (const std::string &arg : args) {
            atom value;
            atom_setsym(&value, gensym(arg.c_str()));
            atomarray_appendatom(a, &value);
        }
        return a;
    });
}

dictionary *sysinfo_gestalt_get_environment(void) {
    if (!environ || !environ[0])
        return nullptr;
    // Made outside the guarded part so that the pointer is still at hand to free a half-filled
    // dictionary when the loop fails.
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    const bool filled = qor::edge([d] {
        for (char **e = environ; *e; e++) {
            const char *equals = std::strchr(*e, '=');
            // Entries without a name or without "=" are left out. The split is at the first "=",
            // so "A=b=c" gives the key "A" and the value "b=c".
            if (!equals || equals == *e)
                continue;
            const std::string key(*e, static_cast<size_t>(equals - *e));
            dictionary_appendsym(d, gensym(key.c_str()), gensym(equals + 1));
        }
    });
    if (!filled) {
        object_free(d);
        return nullptr;
    }
    return d;
}

} // extern "C"
