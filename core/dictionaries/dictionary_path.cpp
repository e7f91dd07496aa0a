/*
** core/dictionaries/dictionary_path.cpp — reading by key path: "a::b[1]::c" descends
** through dictionary a, the dictionary held by the second atom of b, and
** reads c; "list[2]" reads one atom of list.
*/
#include "core/dictionaries/dictionary_internal.h"

#include "core/utilities/c_edge.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qor {
namespace {

constexpr size_t kPathMax = 2048; // bytes of a key path that count, terminator included

struct Component {
    std::string name; // without the index
    qlong index;      // -1: none
};

// "name[i]" with the last "[" of a text ending in "]"; a negative or
// unreadable index counts as none, the text then standing whole.
Component split_index(const std::string &text) {
    size_t open = text.rfind('[');
    if (text.empty() || text.back() != ']' || open == std::string::npos)
        return {text, -1};
    long long index = -1;
    std::string inside = text.substr(open + 1, text.size() - open - 2);
    if (std::sscanf(inside.c_str(), "%lld", &index) != 1 || index < 0)
        return {text, -1};
    return {text.substr(0, open), index};
}

// The last component: its final "]" goes; the first "[" (when there is
// one) separates the key from the index.
Component split_last(const std::string &text) {
    if (text.empty() || text.back() != ']')
        return {text, -1};
    std::string cut = text.substr(0, text.size() - 1);
    size_t open = cut.find('[');
    if (open == std::string::npos)
        return {cut, -1};
    long long index = -1;
    if (std::sscanf(cut.c_str() + open + 1, "%lld", &index) != 1)
        index = -1;
    return {cut.substr(0, open), index};
}

std::vector<std::string> split_path(const char *path) {
    char copy[kPathMax];
    strncpy_zero(copy, path, sizeof copy);
    std::vector<std::string> parts;
    const char *start = copy;
    for (const char *sep; (sep = std::strstr(start, "::")); start = sep + 2)
        parts.emplace_back(start, static_cast<size_t>(sep - start));
    parts.emplace_back(start);
    return parts;
}

class ErrorText {
public:
    ErrorText(char *text, qlong size) : text(text), size(size) {}
    template <class... Args> qerr fail(const char *fmt, Args... args) {
        if (text && size > 0)
            snprintf_zero(text, size, fmt, args...);
        return QERR_GENERIC;
    }

private:
    char *text;
    qlong size;
};

// One step down the path; null with the error written when it fails.
dictionary *descend(dictionary *current, const std::string &text, ErrorText &error) {
    Component c = split_index(text);
    const char *name = c.name.c_str();
    if (c.index < 0) {
        object *next = nullptr;
        if (dictionary_getdictionary(current, gensym(name), &next) != 0 || !next) {
            error.fail("no dictionary named %s, cannot get value", name);
            return nullptr;
        }
        return reinterpret_cast<dictionary *>(next);
    }
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(current, gensym(name), &count, &atoms) != 0) {
        error.fail("no dictionary named %s, cannot get value", name);
        return nullptr;
    }
    if (c.index >= count || !atoms) {
        error.fail("index %lld out of range for dictionary named %s",
                   static_cast<long long>(c.index), name);
        return nullptr;
    }
    // Anything but a dictionary here would be walked as one.
    object *held = atoms[c.index].a_type == ATOM_OBJ ? atoms[c.index].a_w.w_obj : nullptr;
    if (!object_is_named(held, dictionary_symbols().dictionary)) {
        error.fail("index %lld for dictionary named %s is not itself a dictionary",
                   static_cast<long long>(c.index), name);
        return nullptr;
    }
    return reinterpret_cast<dictionary *>(held);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr dictionary_get_ex(dictionary *d, symbol *keypath, qlong *count, atom **atoms,
                       char *errortext) {
    return dictionary_get_ex_sized(d, keypath, count, atoms, errortext,
                                   DICTIONARY_GET_EX_ERROR_MAX);
}

qerr dictionary_get_ex_sized(dictionary *d, symbol *keypath, qlong *count, atom **atoms,
                             char *errortext, qlong errorsize) {
    if (!d || !keypath || !keypath->name || !count || !atoms)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&]() -> qerr {
        ErrorText error(errortext, errorsize);
        dictionary *current = d;
        std::string last = keypath->name;
        if (std::strstr(keypath->name, "::")) {
            std::vector<std::string> parts = split_path(keypath->name);
            for (size_t i = 0; i + 1 < parts.size(); i++)
                if (!(current = descend(current, parts[i], error)))
                    return QERR_GENERIC;
            last = parts.back();
        }
        Component key = split_last(last);
        qlong n = 0;
        atom *found = nullptr;
        if (dictionary_getatoms(current, gensym(key.name.c_str()), &n, &found) != 0)
            return 0;
        if (key.index < 0) {
            *count = n;
            *atoms = found;
        } else if (key.index < n) {
            *count = 1;
            *atoms = found + key.index;
        } else {
            *count = 0;
            *atoms = nullptr;
        }
        return 0;
    });
}

} // extern "C"
