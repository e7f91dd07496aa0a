/*
** styles/inheritance/style_dictionary.cpp
** A style's saved form (one dictionary per value key, then
** "parentstyle", "name" and "multi"), reading it back, and the console
** description of a style or of a styled object.
*/
#include "styles/inheritance/style_record.h"

#include "qor/symbol.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// Turns a style's values inside out for saving: in memory they go by attribute, then key, while
// the saved dictionary goes by key, then attribute. style_appendtodictionary walks the attributes
// and has write_attribute file each value under its key. style_fromdictionary makes a style and
// feeds each sub-dictionary back through style_setvalueof, then marks the attribute as local.
// style_dump reads that same local flag to tell what an object holds itself from what it inherits.
dictionary *key_dictionary(dictionary *d, symbol *key) {
    object *o = nullptr;
    // Attributes with the same key share one sub-dictionary: with "color" and "bgcolor" both under
    // "default", the first call makes it and the second finds it here.
    if (dictionary_getdictionary(d, key, &o) == QERR_NONE && o)
        return reinterpret_cast<dictionary *>(o);
    dictionary *made = dictionary_new();
    if (made && dictionary_appenddictionary(d, key, reinterpret_cast<object *>(made)) != QERR_NONE)
        return nullptr;
    return made;
}

// Copies one stored value (a fill as a clone) into d under name.
void copy_value(dictionary *from, symbol *key, dictionary *to, symbol *name) {
    qlong n = 0;
    atom *a = nullptr;
    // A null target, as key_dictionary gives on failure, ends as quietly as a missing value, so
    // one lost entry does not stop the rest.
    if (dictionary_getatoms(from, key, &n, &a) != QERR_NONE || n < 1 || !to)
        return;
    // The clone lets the saved dictionary and the style each own an object of their own, so
    // freeing one leaves the other whole.
    if (n == 1 && atom_gettype(a) == ATOM_OBJ) {
        if (object *copy = static_cast<object *>(object_clone(atom_getobj(a))))
            dictionary_appenddictionary(to, name, copy);
        return;
    }
    if (n == 1)
        dictionary_appendatom(to, name, a);
    else
        dictionary_appendatoms(to, name, n, a);
}

// An entry for "bgcolor" with the keys "default" and "button" ends up as "bgcolor" inside d's
// "default" and again inside d's "button". An attribute without an entry adds nothing, not even an
// empty sub-dictionary.
void write_attribute(t_style *s, symbol *attrname, dictionary *d) {
    object *o = nullptr;
    if (dictionary_getdictionary(s->values, attrname, &o) != QERR_NONE || !o)
        return;
    auto *entry = reinterpret_cast<dictionary *>(o);
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(entry, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i)
        copy_value(entry, keys[i], key_dictionary(d, keys[i]), attrname);
    dictionary_freekeys(entry, count, keys);
}

// The way back from write_attribute: key names the sub-dictionary, and each name inside it is an
// attribute whose atoms are stored under that key. A name without atoms is skipped and gets no
// local flag.
void read_value_key(t_style *s, dictionary *d, symbol *key) {
    object *o = nullptr;
    if (dictionary_getdictionary(d, key, &o) != QERR_NONE || !o)
        return;
    auto *values = reinterpret_cast<dictionary *>(o);
    qlong count = 0;
    symbol **names = nullptr;
    if (dictionary_getkeys_ordered(values, &count, &names) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i) {
        qlong n = 0;
        atom *a = nullptr;
        if (dictionary_getatoms(values, names[i], &n, &a) != QERR_NONE || n < 1)
            continue;
        // With multi at 0, style_setvalueof would file the value under "default" and put the key
        // into s->classname. The style's real multi goes back after each value.
        const qlong multi = s->multi;
        s->multi = 1; // keep the key as written, whatever kind the style is
        style_setvalueof(s, names[i], key, n, a);
        s->multi = multi;
        // style_setvalueof leaves the flag alone, and without it style_getvalueof would refuse the
        // value just stored.
        inheritab_setflag(&s->header, names[i], kInheritLocal, 0);
    }
    dictionary_freekeys(values, count, names);
}

// Three outcomes: inherited when the local flag is clear, the whole per-key dictionary for a
// style, or the value as text for another object. The cast to t_style holds only because
// style_dump passes the result of is_style.
void dump_value(object *x, symbol *name, bool style) {
    if (!(inheritab_getflags(x, name) & kInheritLocal)) {
        cpost(" %s: <inherited>\n", name->name);
        return;
    }
    if (style) {
        object *o = nullptr;
        cpost("%s: style value:\n", name->name);
        if (dictionary_getdictionary(reinterpret_cast<t_style *>(x)->values, name, &o) ==
                QERR_NONE &&
            o)
            dictionary_dump(reinterpret_cast<dictionary *>(o), 1, 1);
        return;
    }
    // A zero count and a null pointer ask for a new array, which is freed on both ways out.
    qlong n = 0;
    atom *a = nullptr;
    if (object_attr_getvalueof(x, name, &n, &a) != QERR_NONE || n < 1) {
        cpost(" %s: <undefined>\n", name->name);
        sysmem_freeptr(a);
        return;
    }
    char text[512];
    atoms_totext(text, sizeof text, n, a);
    cpost(" %s: %s\n", name->name, text);
    sysmem_freeptr(a);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void style_appendtodictionary(t_style *s, dictionary *d) {
    if (!s || !d)
        return;
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getnames(s, &count, &names);
    // The attribute table's order follows where its symbols happen to live:
    // by name, a style saves the same text in every session.
    symbolarray_sort(count, names);
    for (qlong i = 0; i < count; ++i) {
        // "style" reads the same parent field that is saved below as "parentstyle", so it is not
        // written a second time.
        if (std::strstr(names[i]->name, "_dictionary") || names[i] == style_syms().style)
            continue;
        write_attribute(s, names[i], d);
    }
    sysmem_freeptr(names);
    // A null parent is saved as the empty symbol, so the entry is there with or without a parent.
    dictionary_appendsym(d, style_syms().parentstyle, s->parent ? s->parent : style_syms().empty);
    dictionary_appendsym(d, style_syms().name, s->name);
    dictionary_appendlong(d, style_syms().multi, s->multi);
}

// Gives the caller a new style that is not yet in any table, or null. The name is checked before
// the style is made, so a refusal leaves nothing to free.
t_style *style_fromdictionary(dictionary *d) {
    if (!d)
        return nullptr;
    symbol *name = nullptr;
    if (dictionary_getsym(d, style_syms().name, &name) != QERR_NONE || !name)
        name = symbol_unique();
    if (!style_name_ok(name, "style dictionary"))
        return nullptr;
    t_style *s = style_new(name);
    if (!s)
        return nullptr;
    qlong multi = 0;
    dictionary_getlong(d, style_syms().multi, &multi);
    s->multi = multi;
    symbol *classname = nullptr;
    if (dictionary_getsym(d, style_syms().classname, &classname) == QERR_NONE && classname)
        s->classname = classname;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) == QERR_NONE) {
        // Only entries that are dictionaries hold values; "parentstyle", "name" and "multi" are
        // plain and fail this test.
        for (qlong i = 0; i < count; ++i)
            if (dictionary_entryisdictionary(d, keys[i]))
                read_value_key(s, d, keys[i]);
        dictionary_freekeys(d, count, keys);
    }
    symbol *parent = nullptr;
    // Only the name is kept, so the parent need not exist yet: style_getparent looks it up each
    // time it is asked.
    if (dictionary_getsym(d, style_syms().parentstyle, &parent) == QERR_NONE && parent)
        s->parent = parent;
    return s;
}

void style_dump(object *x) {
    if (!x)
        return;
    const bool style = is_style(x);
    if (style) {
        auto *s = reinterpret_cast<t_style *>(x);
        cpost("style object %s:\n", s->name->name);
        if (s->parent != style_syms().empty)
            cpost(" parent style %s\n", s->parent->name);
    } else {
        // An object that is not a style names the one it uses through its "style" attribute; null
        // or the empty symbol counts as none.
        symbol *name = object_attr_getsym(x, style_syms().style);
        if (name && name != style_syms().empty) {
            cpost("%s (style %s):\n", object_classname(x)->name, name->name);
            symbol *parent = object_attr_getsym(x, style_syms().parentstyle);
            if (parent && parent != style_syms().empty)
                cpost(" parent style %s\n", parent->name);
        } else {
            cpost("%s (no style in use):\n", object_classname(x)->name);
        }
    }
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getstylenames(x, &count, &names);
    for (qlong i = 0; i < count; ++i)
        dump_value(x, names[i], style);
    sysmem_freeptr(names);
}

} // extern "C"
