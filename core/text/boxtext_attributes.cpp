/*
** core/text/boxtext_attributes.cpp
** Dictionary entries applied to one attribute of an object (the entry of
** its name, the entries a fill attribute takes, or the first entry whose
** value looks like the attribute's), and argument placeholders replaced in
** place in a stored value, handing back what it held before.
*/
#include "core/attributes/attr_fill.h"
#include "core/attributes/attr_prop_internal.h"
#include "core/dictionaries/dictionary_internal.h"
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qor {
namespace {

struct ApplySymbols {
    symbol *style, *onoff, *rgba;
};

const ApplySymbols &apply_syms() {
    static const ApplySymbols s = {gensym("style"), gensym("onoff"), gensym("rgba")};
    return s;
}

// A copy of a key's atoms, converted as the dictionary's getters convert.
struct EntryAtoms {
    qlong count = 0;
    atom *atoms = nullptr;
    bool found = false;
    // A failed copy and an empty entry both end with a count of 0, so callers that must tell them
    // apart have to look at found.
    EntryAtoms(dictionary *d, symbol *key) {
        found = dictionary_copyatoms(d, key, &count, &atoms) == 0;
        if (!found)
            count = 0;
    }
    ~EntryAtoms() { sysmem_freeptr(atoms); }
    EntryAtoms(const EntryAtoms &) = delete;
    EntryAtoms &operator=(const EntryAtoms &) = delete;
};

// Holds the key list for one scope. The list is given back through the same dictionary, which must
// therefore outlive this object.
struct Keys {
    dictionary *d;
    qlong count = 0;
    symbol **keys = nullptr;
    explicit Keys(dictionary *dict) : d(dict) { dictionary_getkeys(d, &count, &keys); }
    ~Keys() {
        if (keys)
            dictionary_freekeys(d, count, keys);
    }
    Keys(const Keys &) = delete;
    Keys &operator=(const Keys &) = delete;
};

bool is_number(const atom &a) { return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT; }

// The name itself counts as beginning with itself, so callers that treat an exact match
// differently must test for it first.
bool begins_with(symbol *key, symbol *prefix) {
    return std::strncmp(key->name, prefix->name, std::strlen(prefix->name)) == 0;
}

// Whether an entry's atoms may stand for the attribute's current value.
bool fits(const atom *value, const atom *current, qlong count, symbol *style) {
    const ApplySymbols &k = apply_syms();
    // The caller has already made sure both sides have the same count, so this is an empty entry
    // against an empty value. It also means current may be indexed up to count below.
    if (count == 0)
        return true;
    // Only a long will do here: 0 and 1 fit, while 2 and the float 1.0 do not.
    if (count == 1 && style == k.onoff)
        return value[0].a_type == ATOM_LONG && value[0].a_w.w_long <= 1;
    if (count == 4 && style == k.rgba) {
        // The first component must be a float, the other three may be longs too. So 0.5 0 0 1
        // fits, but four longs 1 0 0 1 do not, and neither does anything with a component above
        // 1.0.
        if (value[0].a_type != ATOM_FLOAT || value[0].a_w.w_float > 1.0)
            return false;
        for (int i = 1; i < 4; i++)
            if (!is_number(value[i]) || atom_getfloat(&value[i]) > 1.0)
                return false;
        return true;
    }
    // Other values are compared type by type, with longs and floats interchangeable: 3 fits a
    // current 2.5, a symbol does not. The values themselves play no part.
    for (qlong i = 0; i < count; i++) {
        bool same =
            value[i].a_type == current[i].a_type || (is_number(value[i]) && is_number(current[i]));
        if (!same)
            return false;
    }
    return true;
}

// --- placeholders ---

bool is_string(const atom &a) {
    return a.a_type == ATOM_OBJ && object_is_named(a.a_w.w_obj, dictionary_symbols().string);
}

// The object is cast without a check, so call this only for atoms that is_string has accepted.
const char *string_text(const atom &a) {
    const char *text = string_getptr(reinterpret_cast<stringobj *>(a.a_w.w_obj));
    return text ? text : "";
}

// The text an atom shows, for telling whether a replacement changed it.
std::string display_text(const atom &a) {
    char buffer[64];
    switch (a.a_type) {
    case ATOM_SYM:
        return a.a_w.w_sym ? a.a_w.w_sym->name : "";
    case ATOM_LONG:
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(a.a_w.w_long));
        return buffer;
    case ATOM_FLOAT:
        // Two decimals decide whether floats differ: 1.001 and 1.004 both show as "1.00" and count
        // as unchanged. The type does not matter either, so the long 5 equals the symbol "5".
        std::snprintf(buffer, sizeof buffer, "%.2f", a.a_w.w_float);
        return buffer;
    default:
        return is_string(a) ? string_text(a) : "";
    }
}

// Carries the arguments into the visit of the entry and the outcome back out. The copy goes to the
// caller if something changed and is freed otherwise; the strings in freed wait until the visit is
// over.
struct Replacement {
    qlong argc = 0;
    const atom *argv = nullptr;
    char placeholder = '#';
    qlong keepmissing = 0;
    atom *copy = nullptr;
    qlong count = 0;
    bool changed = false;
    bool failed = false;
    Leftovers freed;
};

void replace_each(dictionary_entry *e, Replacement &r) {
    atom *stored = &e->e_value;
    qlong count = 1;
    // An entry that only refers to its object does not own it, so strings replaced there must not
    // be freed. For an atom array both the entry and the array have to be owners.
    bool owned = !entry_holds_reference(e->e_flags);
    if (entry_value_is_object(e->e_value, e->e_flags) &&
        object_is_named(e->e_value.a_w.w_obj, dictionary_symbols().atomarray)) {
        auto array = reinterpret_cast<atomarray *>(e->e_value.a_w.w_obj);
        // Replacements go straight into the array's own atoms. A value that is not an array is
        // treated as a list of one, the entry's value itself.
        stored = array->a_atoms;
        count = array->a_count;
        owned = owned && (array->a_flags & ATOMARRAY_OWNS_OBJECTS);
    }
    r.count = count;
    if (count <= 0 || !stored)
        return;
    r.copy = static_cast<atom *>(sysmem_newptr(count * qlong(sizeof(atom))));
    if (!r.copy) {
        r.failed = true;
        return;
    }
    // The old atoms are saved before the first replacement. This is a plain byte copy: string
    // objects in it are still the very objects the entry held.
    std::memcpy(r.copy, stored, size_t(count) * sizeof(atom));
    for (qlong i = 0; i < count; i++) {
        if (!atom_replacearg(&stored[i], r.argc, r.argv, r.placeholder, r.keepmissing, 1))
            continue;
        // The copy must not keep a pointer to a string that is about to be freed, so its text is
        // saved as a symbol. The object is merely queued here, which keeps it alive while
        // string_text reads it.
        if (is_string(r.copy[i])) {
            object *old = r.copy[i].a_w.w_obj;
            if (owned)
                r.freed.push_back(old);
            atom_setsym(&r.copy[i], gensym(string_text(r.copy[i])));
        }
        // A replacement that shows the same text as before does not count as a change, although
        // the stored atom has been written.
        if (display_text(stored[i]) != display_text(r.copy[i]))
            r.changed = true;
    }
    // Strings left in the copy stay the dictionary's; the caller gets
    // their text, read while the entry cannot change.
    if (r.changed)
        for (qlong i = 0; i < count; i++)
            if (is_string(r.copy[i]))
                atom_setsym(&r.copy[i], gensym(string_text(r.copy[i])));
}

// Runs under the entry's lock, so nothing may leave it: a failure part way
// leaves the atoms replaced so far and answers as failed.
void replace_in(dictionary_entry *e, Replacement &r) {
    if (edge([&] { replace_each(e, r); }))
        return;
    // The strings queued so far stay in r.freed, because they have already left the dictionary and
    // dictionary_replaceargs still has to release them.
    sysmem_freeptr(r.copy);
    r.copy = nullptr;
    r.failed = true;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// Tries the entry of the attribute's own name first, and its result is the answer. Without one,
// the values are compared with the attribute's current value, and the first that fits is set. If
// none fits, the answer is an error.
qerr dictionary_applyattributes(dictionary *d, object *x, symbol *attrname) {
    if (!d || !x || !attrname)
        return QERR_GENERIC;
    const bool fill = object_attr_getfill(x, attrname) != 0;
    Keys keys(d);
    for (qlong i = 0; i < keys.count; i++) {
        symbol *key = keys.keys[i];
        if (key == attrname) {
            EntryAtoms value(d, key);
            return object_attr_setvalueof(x, attrname, value.count, value.atoms);
        }
        // Each entry whose key starts with the fill attribute's name is set under its own key, and
        // the results are ignored, so one refused entry does not stop the others.
        if (fill && begins_with(key, attrname)) {
            EntryAtoms value(d, key);
            if (value.count > 0)
                object_attr_setvalueof(x, key, value.count, value.atoms);
        }
    }
    object *attr = object_attr_get(x, attrname);
    symbol *style = attr ? object_attr_getsym(attr, apply_syms().style) : nullptr;
    SourceAtoms current;
    // If the current value cannot be read, its count is 0 and only an empty entry can match below.
    if (object_attr_getvalueof(x, attrname, &current.count, &current.atoms) != QERR_NONE)
        current.count = 0;
    for (qlong i = 0; i < keys.count; i++) {
        EntryAtoms value(d, keys.keys[i]);
        // A failed copy has count 0 as well, so without the found test it would pass for an empty
        // value and be set. The count test must come before fits, which reads both lists by one
        // count.
        if (!value.found || value.count != current.count ||
            !fits(value.atoms, current.atoms, value.count, style))
            continue;
        return object_attr_setvalueof(x, attrname, value.count, value.atoms);
    }
    return QERR_GENERIC;
}

// Answers 1 if the shown text of some atom changed, and then the caller owns the array of old
// atoms in *atoms. QERR_NONE means no change to report.
qerr dictionary_replaceargs(dictionary *d, symbol *key, qlong argc, atom *argv, char placeholder,
                            qlong keepmissing, qlong *count, atom **atoms) {
    if (!d || !count || !atoms)
        return QERR_GENERIC;
    Replacement r;
    r.argc = argc;
    r.argv = argv;
    r.placeholder = placeholder;
    r.keepmissing = keepmissing;
    // On this return, and on a failure below, *count and *atoms are left untouched, so callers
    // should set them beforehand.
    if (!dictionary_visit(d, key, false, [&](dictionary_entry *e) { replace_in(e, r); }))
        return QERR_NONE;
    // This waits until the visit has returned, so no string is freed under the entry's lock. It
    // comes before the failure test because strings may have been replaced before the failure.
    leftovers_free(r.freed);
    if (r.failed)
        return QERR_GENERIC;
    if (!r.changed) {
        sysmem_freeptr(r.copy);
        *count = 0;
        *atoms = nullptr;
        return QERR_NONE;
    }
    *count = r.count;
    *atoms = r.copy;
    return 1;
}

} // extern "C"
