/*
** styles/inheritance/named_styles.cpp
** The named styles a patcher defines: style objects in the patcher's
** style table, read from and written to their saved form (value keys
** holding attribute values, then "parentstyle", "name" and "multi").
** A document lists them in name order under "styles"; merging a saved
** style is the library's (styles/library/style_merge.cpp).
*/
#include "styles/inheritance/named_styles.h"
#include "styles/inheritance/style_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

bool own_table(object *patcher) {
    hashtab *table = style_gethashtab(patcher, 0);
    return table && table != style_gethashtab(nullptr, 0);
}

// The patcher's own style of that name (not the library's).
t_style *own_style(object *patcher, symbol *name) {
    hashtab *table = style_gethashtab(patcher, 0);
    symbol *key = style_hash(patcher, name);
    void *found = nullptr;
    if (!own_table(patcher) || !key || hashtab_lookup(table, key, &found) != QERR_NONE)
        return nullptr;
    return static_cast<t_style *>(found);
}

// The style's saved form, kept with the style until asked for again.
dictionary *saved_form(t_style *s) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    style_appendtodictionary(s, d);
    object_obex_store(s, gensym("__savedform__"), d);
    return d;
}

dictionary *dictionary_at(dictionary *d, symbol *key) {
    object *o = nullptr;
    if (dictionary_getdictionary(d, key, &o) != QERR_NONE || !o)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

void append_copy(dictionary *d, symbol *key, dictionary *source) {
    if (dictionary *copy = dictionary_clone(source))
        dictionary_appenddictionary(d, key, &copy->d_ob);
}

std::vector<symbol *> keys_of(dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (dictionary_getkeys_ordered(d, &n, &keys) != QERR_NONE)
        return out;
    out.assign(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    return out;
}

} // namespace

namespace qor {

dictionary *named_style_lookup(object *patcher, symbol *name) {
    t_style *s = patcher && name ? own_style(patcher, name) : nullptr;
    return s ? saved_form(s) : nullptr;
}

std::vector<symbol *> named_style_names(object *patcher) {
    std::vector<symbol *> out;
    if (!patcher || !own_table(patcher))
        return out;
    qlong n = 0;
    symbol **names = nullptr;
    if (style_getnames(patcher, &n, &names) == QERR_NONE && names)
        out.assign(names, names + n);
    sysmem_freeptr(names);
    return out;
}

void named_styles_appendtodictionary(object *patcher, dictionary *d) {
    const std::vector<symbol *> names = named_style_names(patcher);
    if (names.empty() || !d)
        return;
    std::vector<atom> elements;
    for (symbol *name : names) {
        dictionary *style = named_style_lookup(patcher, name);
        dictionary *element = dictionary_new();
        if (!element)
            continue;
        dictionary_appendsym(element, sym("name"), name);
        for (symbol *key : keys_of(style)) {
            if (key == sym("name"))
                continue;
            qlong n = 0;
            atom *v = nullptr;
            if (dictionary *values = dictionary_at(style, key))
                append_copy(element, key, values);
            else if (dictionary_getatoms(style, key, &n, &v) != QERR_NONE)
                continue;
            else if (n == 1)
                dictionary_appendatom(element, key, v); // a single value stays a single value
            else
                dictionary_appendatoms(element, key, n, v);
        }
        atom a;
        atom_setobj(&a, element);
        elements.push_back(a);
    }
    atomarray *array = atomarray_new(qlong(elements.size()), elements.data());
    if (!array) {
        for (atom &a : elements)
            object_free(atom_getobj(&a));
        return;
    }
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(d, sym("styles"), &array->a_ob);
}

} // namespace qor
