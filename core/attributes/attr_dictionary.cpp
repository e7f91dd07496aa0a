/*
** core/attributes/attr_dictionary.cpp
** Setting an object's attributes from a creation dictionary: every entry
** the object can take, in the dictionary's order, then the parameter
** switch, leaving no modified marks behind; and the check that reports
** the keys an object cannot take.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

namespace qor {
namespace {

// Atom arrays of this many values or fewer are converted on the stack.
constexpr qlong kLocalAtoms = 64;

bool holds_class(const atom &a, symbol *classname) {
    return a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == classname;
}

// A string object becomes the symbol of its text, a missing symbol the
// empty one.
void text_to_symbol(atom *a) {
    const AttrSymbols &s = attr_syms();
    if (holds_class(*a, s.string)) {
        const char *text = string_getptr(reinterpret_cast<stringobj *>(a->a_w.w_obj));
        atom_setsym(a, gensym(text ? text : ""));
    } else if (a->a_type == ATOM_SYM && !a->a_w.w_sym) {
        atom_setsym(a, s.empty);
    }
}

// The attribute x takes the key as, or null when it takes no such key from
// a dictionary.
object *settable_from_dictionary(void *x, symbol *key) {
    object *attr = object_attr_get(x, key);
    if (!attr)
        return nullptr;
    qorattr *a = attr_header(attr);
    return a && (attr_flags(a) & ATTR_FLAG_NODICTIONARY) ? nullptr : attr;
}

qlong apply_entry(dictionary_entry *entry, void *x) {
    const AttrSymbols &s = attr_syms();
    symbol *key = dictionary_entry_getkey(entry);
    if (!key || key == s.style || key == s.parameter_enable)
        return 0;
    object *attr = settable_from_dictionary(x, key);
    if (!attr)
        return 0;
    atom value;
    dictionary_entry_getvalue(entry, &value);
    if (holds_class(value, s.atomarray) && !object_attr_getlong(attr, s.atomarray)) {
        // The array's own atoms stay as they are; the attribute gets a copy
        // with its texts turned into symbols.
        qlong count = 0;
        atom *atoms = nullptr;
        atomarray_getatoms(reinterpret_cast<atomarray *>(value.a_w.w_obj), &count, &atoms);
        atom local[kLocalAtoms];
        atom *copy = atom_dynamic_start(local, kLocalAtoms, count);
        if (count > 0 && !copy)
            return 0;
        for (qlong i = 0; i < count; i++) {
            copy[i] = atoms[i];
            text_to_symbol(&copy[i]);
        }
        object_attr_setvalueof(x, key, count, copy);
        atom_dynamic_end(local, copy);
        return 0;
    }
    if (!holds_class(value, s.atomarray))
        text_to_symbol(&value);
    object_attr_setvalueof(x, key, 1, &value);
    return 0;
}

qlong check_entry(dictionary_entry *entry, void *x) {
    symbol *key = dictionary_entry_getkey(entry);
    if (key && key != attr_syms().hash_p && !settable_from_dictionary(x, key))
        object_error(x, "invalid attribute %s", key->name);
    return 0;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void attr_dictionary_process(void *x, dictionary *d) {
    if (!x || !d)
        return;
    dictionary_funall(d, apply_entry, x);
    object_attr_parameter_process(x, d);
    object_attr_cleanall(x);
}

qerr object_attr_parameter_process(void *x, dictionary *d) {
    symbol *key = attr_syms().parameter_enable;
    if (!x || !d || !object_attr_get(x, key) || !dictionary_hasentry(d, key))
        return QERR_GENERIC;
    return dictionary_getattribute(d, key, key, static_cast<object *>(x));
}

qerr attr_dictionary_check(void *x, dictionary *d) {
    if (!x || !d)
        return QERR_GENERIC;
    dictionary_funall(d, check_entry, x);
    return QERR_NONE;
}

} // extern "C"
