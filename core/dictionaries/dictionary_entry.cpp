/*
** core/dictionaries/dictionary_entry.cpp — dictionary entries: a key, one atom and the
** flags that say whether the entry owns an object value; the ownership
** rule, and the turning of string values into symbols that reads do.
*/
#include "core/dictionaries/dictionary_internal.h"
#include "core/utilities/c_edge.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {

std::mutex &entry_lock(const dictionary_entry *e) {
    static std::mutex stripes[64];
    auto h = reinterpret_cast<uintptr_t>(e) * UINT64_C(0x9E3779B97F4A7C15);
    return stripes[h >> 58];
}

void entry_release(const atom &value, qlong flags) {
    if (value.a_type != ATOM_OBJ || !value.a_w.w_obj || entry_holds_reference(flags))
        return;
    if (flags & DICTIONARY_ENTRY_RAWMEMORY)
        sysmem_freeptr(value.a_w.w_obj);
    else
        object_free(value.a_w.w_obj);
}

void leftovers_free(Leftovers &objects) {
    for (object *x : objects)
        object_free(x);
    objects.clear();
}

namespace {

// The symbol of a string object's text; the empty symbol for no text.
symbol *string_symbol(object *x) {
    const char *text = string_getptr(reinterpret_cast<stringobj *>(x));
    return gensym(text ? text : "");
}

// Turns one atom holding a string into a symbol; the string goes into
// `freed` when its holder owns it.
void atom_string_to_symbol(atom *a, bool owned, Leftovers &freed) {
    if (a->a_type != ATOM_OBJ || !object_is_named(a->a_w.w_obj, dictionary_symbols().string))
        return;
    object *x = a->a_w.w_obj;
    // Set aside first: without room to let it go later, it stays a string.
    if (owned && !edge([&] { freed.push_back(x); }))
        return;
    atom_setsym(a, string_symbol(x));
}

} // namespace

void entry_strings_to_symbols(dictionary_entry *e, Leftovers &freed) {
    if (!entry_value_is_object(e->e_value, e->e_flags))
        return;
    bool owned = !entry_holds_reference(e->e_flags);
    object *x = e->e_value.a_w.w_obj;
    if (object_is_named(x, dictionary_symbols().atomarray)) {
        auto *array = reinterpret_cast<atomarray *>(x);
        if (binarydata_is_packed(array))
            return;
        bool array_owns = owned && (array->a_flags & ATOMARRAY_OWNS_OBJECTS);
        for (qlong i = 0; i < array->a_count; i++)
            atom_string_to_symbol(array->a_atoms + i, array_owns, freed);
        return;
    }
    atom_string_to_symbol(&e->e_value, owned, freed);
    if (e->e_value.a_type != ATOM_OBJ)
        e->e_flags = 0; // the flags spoke of the object, which is gone
}

} // namespace qor

using namespace qor;

extern "C" {

dictionary_entry *dictionary_entry_new(symbol *key, const atom *value) {
    auto *x = static_cast<dictionary_entry *>(object_alloc(dictionary_entry_class()));
    if (!x)
        return nullptr;
    x->e_key = key;
    if (value)
        x->e_value = *value;
    else
        x->e_value = atom{};
    x->e_flags = 0;
    return x;
}

void dictionary_entry_free(dictionary_entry *x) {
    if (!x)
        return;
    atom value = x->e_value;
    qlong flags = x->e_flags;
    x->e_value = atom{};
    entry_release(value, flags);
}

symbol *dictionary_entry_getkey(dictionary_entry *x) { return x ? x->e_key : nullptr; }

void dictionary_entry_getvalue(dictionary_entry *x, atom *value) {
    if (!x || !value)
        return;
    Leftovers freed;
    {
        std::lock_guard<std::mutex> guard(entry_lock(x));
        entry_strings_to_symbols(x, freed);
        *value = x->e_value;
    }
    leftovers_free(freed);
}

void dictionary_entry_getvalues(dictionary_entry *x, qlong *count, atom **atoms) {
    if (!x || !count || !atoms)
        return;
    Leftovers freed;
    {
        std::lock_guard<std::mutex> guard(entry_lock(x));
        entry_strings_to_symbols(x, freed);
        if (entry_value_is_object(x->e_value, x->e_flags) &&
            object_is_named(x->e_value.a_w.w_obj, dictionary_symbols().atomarray)) {
            auto *array = reinterpret_cast<atomarray *>(x->e_value.a_w.w_obj);
            *count = array->a_count;
            *atoms = array->a_atoms;
        } else {
            *count = 1;
            *atoms = &x->e_value;
        }
    }
    leftovers_free(freed);
}

} // extern "C"
