/*
** windows/menus/jmenu_platform.cpp
** The platform variants of the interface definition's keys. The file is
** outside data: a key of the wrong type reads as absent.
*/
#include "windows/menus/jmenu_platform.h"

#include "files/translation/translation.h"
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cstdio>

namespace {

// The format must hold exactly one %s, which takes the key: "label" with "%s_mac" gives
// "label_mac".
symbol *suffixed(const char *key, const char *format) {
    char name[256];
    std::snprintf(name, sizeof name, format, key);
    return gensym(name);
}

// The plain key wins whenever it is present, whatever its type. With "flags" holding text and
// "flags_mac" holding 2, the text is what comes back, and jmenu_platform_getlong then answers with
// its default.
bool entry(dictionary *d, const char *key, atom *a) {
    return d && (dictionary_getatom(d, gensym(key), a) == QERR_NONE ||
                 dictionary_getatom(d, suffixed(key, "%s_mac"), a) == QERR_NONE);
}

// Digits written as text don't count as a number; they are not parsed.
bool is_number(const atom &a) {
    return atom_gettype(&a) == ATOM_LONG || atom_gettype(&a) == ATOM_FLOAT;
}

} // namespace

namespace qor {

// Null, unlike the empty symbol, means the atom is neither a symbol nor a string object. An empty
// string object therefore still gives a symbol.
symbol *jmenu_symbol_of(const atom &a) {
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a);
    if (atom_gettype(&a) == ATOM_OBJ) {
        object *o = static_cast<object *>(atom_getobj(&a));
        if (o && object_classname(o) == gensym("string"))
            return gensym(string_getptr(reinterpret_cast<stringobj *>(o)));
    }
    return nullptr;
}

dictionary *jmenu_dictionary_of(const atom &a) {
    if (atom_gettype(&a) != ATOM_OBJ)
        return nullptr;
    object *o = static_cast<object *>(atom_getobj(&a));
    // An object atom may hold a list or a string as well, so the class name is checked before the
    // cast.
    return o && object_classname(o) == gensym("dictionary") ? reinterpret_cast<dictionary *>(o)
                                                             : nullptr;
}

// Absent and wrongly typed values both give the empty symbol, so callers such as
// command_fromdictionary can test name[0] without a null check.
symbol *jmenu_platform_getsym(dictionary *d, const char *key, bool translated) {
    atom a;
    symbol *s = entry(d, key, &a) ? jmenu_symbol_of(a) : nullptr;
    if (!s)
        return gensym("");
    // Empty text skips the translation lookup.
    return translated && s->name[0] ? gensym_tr(s->name) : s;
}

qlong jmenu_platform_getlong(dictionary *d, const char *key, qlong def) {
    atom a;
    return entry(d, key, &a) && is_number(a) ? atom_getlong(&a) : def;
}

double jmenu_platform_getfloat(dictionary *d, const char *key, double def) {
    atom a;
    return entry(d, key, &a) && is_number(a) ? atom_getfloat(&a) : def;
}

atomarray *jmenu_platform_getatomarray(dictionary *d, const char *key) {
    if (!d)
        return nullptr;
    symbol *runtime = suffixed(key, "%s_runtime");
    for (symbol *k : {runtime, suffixed(runtime->name, "%s_mac"), gensym(key),
                      suffixed(key, "%s_mac")}) {
        atom a;
        if (dictionary_getatom(d, k, &a) != QERR_NONE)
            continue;
        // The first key present settles the result. If "commands_runtime" holds a number, the
        // answer is null even when "commands" holds a good list.
        object *o = atom_gettype(&a) == ATOM_OBJ ? static_cast<object *>(atom_getobj(&a)) : nullptr;
        return o && object_classname(o) == gensym("atomarray") ? reinterpret_cast<atomarray *>(o)
                                                               : nullptr;
    }
    return nullptr;
}

// Order and duplicates are kept: a list of "open", 3, "open" gives "open" twice. When there is no
// list, count stays 0 and the result is empty.
std::vector<symbol *> jmenu_platform_getnames(dictionary *d, const char *key) {
    std::vector<symbol *> names;
    qlong count = 0;
    atom *atoms = nullptr;
    if (atomarray *list = jmenu_platform_getatomarray(d, key))
        atomarray_getatoms(list, &count, &atoms);
    for (qlong i = 0; i < count; ++i)
        if (symbol *s = jmenu_symbol_of(atoms[i]))
            names.push_back(s);
    return names;
}

} // namespace qor
