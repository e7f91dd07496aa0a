#pragma once

// An object box of that text made by the patcher, as a document makes it.
// Extra keys go into its dictionary as given; the call takes the extra
// dictionary over. Null when no box was made.
#include "patcher/editing/patcher_editing.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::test {

// A box made by the patcher from a box dictionary the caller filled; the
// call takes the dictionary over. Null when no box was made.
inline object *make_box(object *patcher, dictionary *d) {
    atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    return static_cast<object *>(atom_getobj(&rv));
}

inline object *make_object_box(object *patcher, const char *text, dictionary *extra = nullptr) {
    dictionary *d = extra ? extra : dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym("newobj"));
    dictionary_appendstring(d, gensym("text"), text);
    return make_box(patcher, d);
}

// A box of that class made by the patcher from a box dictionary of its
// own ("qorclass"), as a document makes a user-interface box.
inline object *make_class_box(object *patcher, const char *cls) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym(cls));
    return make_box(patcher, d);
}

} // namespace qor::test
