/*
** styles/inheritance/named_styles.cpp
** The named styles a patcher defines: style objects in the patcher's
** style table, read from and written to their saved form (value keys
** holding attribute values, then "parentstyle", "name" and "multi").
** Merging a saved style keeps it when the patcher has none of that name
** and otherwise tells whether the two differ; a document lists them in
** name order under "styles".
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

#include <cmath>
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

std::vector<symbol *> sorted(std::vector<symbol *> v) {
    if (!v.empty())
        symbolarray_sort(qlong(v.size()), v.data());
    return v;
}

// The saved form as reading it makes it: value keys whose entries hold
// atoms, then "parentstyle", "name" and "multi". Null without room.
dictionary *canonical(dictionary *saved, symbol *name) {
    dictionary *out = dictionary_new();
    if (!out)
        return nullptr;
    for (symbol *key : keys_of(saved)) {
        dictionary *values = dictionary_at(saved, key);
        if (!values)
            continue;
        dictionary *kept = dictionary_new();
        if (!kept)
            continue;
        for (symbol *attr : keys_of(values)) {
            qlong n = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(values, attr, &n, &v) != QERR_NONE || n < 1)
                continue;
            if (n == 1 && atom_gettype(v) == ATOM_OBJ) {
                if (dictionary *fill = dictionary_at(values, attr))
                    append_copy(kept, attr, fill);
            } else {
                dictionary_appendatoms(kept, attr, n, v);
            }
        }
        dictionary_appenddictionary(out, key, &kept->d_ob);
    }
    symbol *parent = sym("");
    dictionary_getsym(saved, sym("parentstyle"), &parent);
    qlong multi = 0;
    dictionary_getlong(saved, sym("multi"), &multi);
    dictionary_appendsym(out, sym("parentstyle"), parent ? parent : sym(""));
    dictionary_appendsym(out, sym("name"), name);
    dictionary_appendlong(out, sym("multi"), multi);
    return out;
}

// Colours compare as the 0-255 components they show; other values by
// their first atom; objects (fills) as equal.
bool same_value(qlong n, atom *a, qlong m, atom *b) {
    if (n != m)
        return false;
    if (n == 1 && atom_gettype(a) == ATOM_OBJ && atom_gettype(b) == ATOM_OBJ)
        return true;
    if (n == 4) {
        for (int i = 0; i < 4; i++)
            if (std::lround(atom_getfloat(a + i) * 255) != std::lround(atom_getfloat(b + i) * 255))
                return false;
        return true;
    }
    return n == 0 || atom_equal(a, b);
}

bool same_style(dictionary *a, dictionary *b) {
    qlong ma = 0, mb = 0;
    dictionary_getlong(a, sym("multi"), &ma);
    dictionary_getlong(b, sym("multi"), &mb);
    if (ma != mb)
        return false;
    auto value_keys = [](dictionary *d) {
        std::vector<symbol *> out;
        for (symbol *k : keys_of(d))
            if (dictionary_at(d, k))
                out.push_back(k);
        return sorted(out);
    };
    const std::vector<symbol *> ka = value_keys(a);
    if (ka != value_keys(b))
        return false;
    for (symbol *k : ka) {
        dictionary *va = dictionary_at(a, k), *vb = dictionary_at(b, k);
        const std::vector<symbol *> attrs = sorted(keys_of(va));
        if (attrs != sorted(keys_of(vb)))
            return false;
        for (symbol *attr : attrs) {
            qlong n = 0, m = 0;
            atom *x = nullptr, *y = nullptr;
            dictionary_getatoms(va, attr, &n, &x);
            dictionary_getatoms(vb, attr, &m, &y);
            if (!same_value(n, x, m, y))
                return false;
        }
    }
    return true;
}

} // namespace

namespace qor {

qerr named_style_merge(object *patcher, dictionary *style, qlong *changed) {
    if (changed)
        *changed = 0;
    if (!patcher || !style)
        return QERR_BADARG;
    symbol *name = nullptr;
    if (dictionary_getsym(style, sym("name"), &name) != QERR_NONE || !name || !name->name[0])
        name = symbol_unique();
    if (!style_name_ok(name, "patcher styles", patcher))
        return QERR_BADARG;
    dictionary *made = canonical(style, name);
    if (!made)
        return QERR_OUTOFMEM;
    qerr r = QERR_NONE;
    if (t_style *existing = own_style(patcher, name)) {
        dictionary *kept = saved_form(existing);
        if (changed && kept && !same_style(kept, made))
            *changed = 1;
    } else if (t_style *s = style_fromdictionary(made)) {
        r = style_store(patcher, name, s);
        if (r != QERR_NONE)
            object_free(s);
    } else {
        r = QERR_OUTOFMEM;
    }
    object_free(made);
    return r;
}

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
