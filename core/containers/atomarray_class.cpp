/*
** core/containers/atomarray_class.cpp — the class "atomarray": its messages, cloning
** with clones of the objects it holds, and its JSON form.
*/
#include "core/classes/class_record.h"
#include "core/dictionaries/dictionary_internal.h"
#include "core/utilities/run_once.h"

#include "qor/atom.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"


namespace {

// Builds the class record for atom arrays on demand and implements cloning and the JSON form.
// make_class fills the shared class pointer, and it runs through atomarray_initclass, which
// atomarray_class calls before it reads the pointer, so callers need no set-up step. Cloning gives
// the copy its own clones of held objects. Serializing writes through a temporary JSON writer, and
// deserializing parses into a second array whose contents are then swapped in.
qorclass *s_atomarray_class;

void make_class() {
    using qor::as_method;
    qorclass *c = class_new("atomarray", as_method(atomarray_new), as_method(atomarray_free),
                            sizeof(atomarray), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    // Some functions answer to two selectors: copyatoms also serves getvalueof, and setatoms also
    // serves setvalueof, so a change to either function changes both messages.
    const struct {
        method fn;
        const char *selector;
    } messages[] = {
        {as_method(atomarray_setatoms), "setatoms"},
        {as_method(atomarray_getatoms), "getatoms"},
        {as_method(atomarray_setatoms64), "setatoms64"},
        {as_method(atomarray_getatoms64), "getatoms64"},
        {as_method(atomarray_copyatoms), "copyatoms"},
        {as_method(atomarray_copyatoms), "getvalueof"},
        {as_method(atomarray_setatoms), "setvalueof"},
        {as_method(atomarray_getindex), "getindex"},
        {as_method(atomarray_setindex), "setindex"},
        {as_method(atomarray_duplicate), "duplicate"},
        {as_method(atomarray_getsize), "getsize"},
        {as_method(atomarray_clone), "object_clone"},
        {as_method(atomarray_appendatom), "append"},
        {as_method(atomarray_appendatoms), "appendatoms"},
        {as_method(atomarray_chuckindex), "chuckindex"},
        {as_method(atomarray_clear), "clear"},
        {as_method(atomarray_funall), "funall"},
        {as_method(atomarray_serializeblob), "serializeblob"},
        {as_method(atomarray_deserializeblob), "deserializeblob"},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.selector, ATOM_CANT, 0);
    // The methods go in before the class is registered and published, so a lookup in nobox finds
    // it complete.
    class_register(qor::dictionary_symbols().nobox, c);
    s_atomarray_class = c;
}

} // namespace

namespace qor {

qorclass *atomarray_class() {
    atomarray_initclass();
    return s_atomarray_class;
}

} // namespace qor

using namespace qor;

extern "C" {

void atomarray_initclass(void) {
    static qor::RunOnce once; // asked at every instance made
    once(make_class);
}

atomarray *atomarray_clone(atomarray *x) {
    if (!x)
        return nullptr;
    atomarray *copy = atomarray_new(x->a_count, x->a_atoms);
    if (!copy)
        return nullptr;
    // The copy inherits the flags, so it treats its contents by the same ownership rule as x.
    copy->a_flags = x->a_flags;
    // The new array starts with the same object pointers as x; each is replaced by a clone here,
    // while other atoms stay as copied.
    for (qlong i = 0; i < copy->a_count; i++) {
        atom *a = copy->a_atoms + i;
        if (a->a_type != ATOM_OBJ)
            continue;
        object *held = a->a_w.w_obj;
        void *clone = object_clone(held);
        if (!clone)
            cpost("atomarray_clone: non-clonable entity; class is %s",
                  held ? object_classname(held)->name : "<NULL>");
        // After a failed clone this stores null, so the copy keeps its count and positions but
        // never points at the object x holds.
        atom_setobj(a, clone);
    }
    return copy;
}

qerr atomarray_serializeblob(atomarray *x, handle *out) {
    if (!x || !out)
        return QERR_GENERIC;
    object *writer = jsonwriter_new();
    if (!writer)
        return QERR_GENERIC;
    qerr r = jsonwriter_writeatomarray(writer, x);
    // The text is copied out before the writer is freed, so the handle given to the caller
    // outlives it.
    handle copy = r == 0 ? json_output_copy(writer) : nullptr;
    object_free(writer);
    // Success therefore means a non-null handle; on a write or copy failure the caller's handle is
    // set to null.
    if (r == 0 && !copy)
        r = -1;
    *out = copy;
    return r;
}

// Read like a dictionary's blob: exactly size bytes, never past them.
qerr atomarray_deserializeblob(atomarray *x, qlong size, const char *text) {
    if (!x || !text || size <= 0)
        return QERR_GENERIC;
    atom value{};
    qerr r = qor::blob_parse(size, text, &value);
    if (r != 0)
        return r;
    object *parsed = value.a_type == ATOM_OBJ ? value.a_w.w_obj : nullptr;
    if (!object_is_named(parsed, dictionary_symbols().atomarray)) {
        if (parsed)
            object_free(parsed);
        return r;
    }
    auto *other = reinterpret_cast<atomarray *>(parsed);
    // Swapping moves the parsed atoms in without copying them: with 2 atoms in x and 5 parsed, x
    // ends with 5 and the temporary array is freed with the old 2.
    std::swap(x->a_count, other->a_count);
    std::swap(x->a_atoms, other->a_atoms);
    // The old contents leave by this array's ownership, not the parser's.
    other->a_flags = x->a_flags;
    object_free(other);
    for (qlong i = 0; i < x->a_count; i++) {
        atom *a = x->a_atoms + i;
        if (a->a_type == ATOM_OBJ && object_is_named(a->a_w.w_obj, dictionary_symbols().string)) {
            object *str = a->a_w.w_obj;
            const char *t = string_getptr(reinterpret_cast<stringobj *>(str));
            // The symbol is made before the string object is freed, because the text is read from
            // that object.
            atom_setsym(a, gensym(t ? t : ""));
            object_free(str);
        }
    }
    return r;
}

} // extern "C"
