/*
** windows/system/system_facts.cpp
** Facts about the system and the process: the kernel's version, the
** process's id, name and arguments, the machine's processors, memory and
** name, and the environment as a dictionary of atoms.
*/
#include "windows/system/system_services.h"

#include "core/utilities/c_edge.h"
#include "platform/system/os_facts.h"
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/sysinfo.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

/* mayquote's rule (a text with a blank goes in double quotes unless it is
   enclosed in them already), without its shared buffer: environment values
   may be longer than that buffer, and only one thread may use it. */
std::string quoted(const char *text) {
    const size_t n = std::strlen(text);
    if ((n >= 2 && text[0] == '"' && text[n - 1] == '"') || !std::strchr(text, ' '))
        return text;
    return std::string("\"") + text + "\"";
}

/* Every word of the value, however many: the fixed buffer of 256 atoms
   would silently lose the rest of a long PATH-like value. */
std::vector<atom> value_atoms(const char *value) {
    std::string text = quoted(value);
    std::vector<char> scratch(ATOMTEXT_TOKEN_SIZE);
    char *start = text.data();
    const qlong length = static_cast<qlong>(text.size());
    std::vector<atom> atoms;
    qlong pos = 0;
    atom a;
    while (readatom_flags(scratch.data(), &start, &pos, length, &a,
                          ATOMTEXT_COMMA_PLAIN | ATOMTEXT_SEMI_PLAIN))
        atoms.push_back(a);
    return atoms;
}

void append_variable(dictionary *d, const char *entry) {
    const char *equals = std::strchr(entry, '=');
    if (!equals || equals == entry)
        return;
    const std::string key(entry, static_cast<size_t>(equals - entry));
    const std::vector<atom> atoms = value_atoms(equals + 1);
    dictionary_appendatoms(d, gensym(key.c_str()), static_cast<qlong>(atoms.size()),
                           atoms.data());
}

} // namespace

extern "C" {

qlong cocoa_utils_get_sysv(void) { return sysinfo_gestalt_get_sysv() & 0xFFFFFF; }

void cocoa_utils_get_sysvers(qlong *major, qlong *minor, qlong *bugfix) {
    sysinfo_gestalt_get_sysvers(major, minor, bugfix);
}

symbol *cocoa_utils_get_systemversion(void) { return sysinfo_gestalt_get_systemversion(); }

qlong cocoa_utils_get_pid(void) { return sysinfo_gestalt_get_pid(); }

symbol *cocoa_utils_get_processname(void) { return sysinfo_gestalt_get_processname(); }

qlong cocoa_utils_get_processorcount(void) { return sysinfo_gestalt_get_processorcount(); }

int64_t cocoa_utils_get_physicalmemory(void) { return qor::platform::physical_memory(); }

symbol *cocoa_utils_get_hostname(void) { return sysinfo_gestalt_get_hostname(); }

atomarray *cocoa_utils_get_arguments(void) {
    return qor::edge(nullptr, []() -> atomarray * {
        const std::vector<std::string> args = qor::platform::process_arguments();
        if (args.empty())
            return nullptr;
        atomarray *array = atomarray_new(0, nullptr);
        if (!array)
            return nullptr;
        atomarray_flags(array, 1); // the array frees the string objects
        for (const std::string &arg : args) {
            atom value;
            atom_setobj(&value, reinterpret_cast<object *>(string_new(arg.c_str())));
            atomarray_appendatom(array, &value);
        }
        return array;
    });
}

dictionary *cocoa_utils_get_environment(void) {
    if (!environ || !environ[0])
        return nullptr;
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    const bool filled = qor::edge([d] {
        for (char **e = environ; *e; e++)
            append_variable(d, *e);
    });
    if (!filled) {
        object_free(d);
        return nullptr;
    }
    return d;
}

} // extern "C"
