/*
** core/containers/linklist_class.cpp — the class "linklist": every list operation is
** also a message (argument type cant, so reachable with object_method only).
*/
#include "core/classes/class_record.h"
#include "core/containers/container_classes.h"

#include "qor/linklist.h"

namespace {
// Registers the class "linklist" and ties its message names to the C functions that do the work.
// The class pointer is kept here, and linklist_new_locktype gets it through linklist_class() to
// allocate every list. linklist_initclass therefore has to run before the first list is made,
// since the pointer is null until then.
qorclass *s_linklist_class;
}

qorclass *qor::linklist_class() { return s_linklist_class; }

// The class turns zero filling off, so a field added to linklist must also be set in
// linklist_new_locktype or it starts with whatever the memory held.
extern "C" void linklist_initclass(void) {
    using qor::as_method;
    if (s_linklist_class)
        return;
    qorclass *c = class_new("linklist", as_method(linklist_new), as_method(linklist_free),
                            sizeof(linklist), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    // The constructor sets every field.
    c->c_flags |= CLASS_FLAG_NO_ZERO_FILL;
    // Selectors need not match the function names: "insert" and "delete" work by index, and
    // "funall" and "funallsafe" run the same function.
    const struct {
        method fn;
        const char *selector;
    } messages[] = {
        {as_method(linklist_chuck), "chuck"},
        {as_method(linklist_chuckindex), "chuckindex"},
        {as_method(linklist_getsize), "getsize"},
        {as_method(linklist_getindex), "getindex"},
        {as_method(linklist_objptr2index), "objptr2index"},
        {as_method(linklist_append), "append"},
        {as_method(linklist_insertindex), "insert"},
        {as_method(linklist_deleteindex), "delete"},
        {as_method(linklist_clear), "clear"},
        {as_method(linklist_makearray), "makearray"},
        {as_method(linklist_reverse), "reverse"},
        {as_method(linklist_rotate), "rotate"},
        {as_method(linklist_shuffle), "shuffle"},
        {as_method(linklist_swap), "swap"},
        {as_method(linklist_findfirst), "findfirst"},
        {as_method(linklist_findall), "findall"},
        {as_method(linklist_methodall), "methodall"},
        {as_method(linklist_methodindex), "methodindex"},
        {as_method(linklist_sort), "sort"},
        {as_method(linklist_funall), "funall"},
        {as_method(linklist_funall), "funallsafe"},
        {as_method(linklist_funall_break), "funall_break"},
        {as_method(linklist_funindex), "funindex"},
        {as_method(linklist_substitute), "substitute"},
        {as_method(linklist_prev), "prev"},
        {as_method(linklist_next), "next"},
        {as_method(linklist_last), "last"},
        {as_method(linklist_readonly), "readonly"},
        {as_method(linklist_flags), "flags"},
        {as_method(linklist_getflags), "getflags"},
        {as_method(linklist_objptrflags), "objptrflags"},
        {as_method(linklist_getobjptrflags), "getobjptrflags"},
        {as_method(linklist_isiterating), "isiterating"},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.selector, ATOM_CANT, 0);
    // Stored last, so a non-null pointer means that every message has been added. If class_new
    // fails it stays null, and a later call tries again.
    s_linklist_class = c;
}
