/*
** core/containers/quickmap.cpp — the two-way map: two tables, forward and backward,
** that hold references only, and its class "quickmap".
*/
#include "core/classes/class_record.h"
#include "core/containers/container_classes.h"

#include "qor/object.h"
#include "qor/quickmap.h"
#include "qor/symbol.h"

namespace {
// Null until quickmap_initclass has run, which must happen before the first quickmap_new.
qorclass *s_quickmap_class;
}

qorclass *qor::quickmap_class() { return s_quickmap_class; }

extern "C" {

quickmap *quickmap_new(void) {
    auto *x = static_cast<quickmap *>(object_alloc(s_quickmap_class));
    if (!x)
        return nullptr;
    x->m_forward = hashtab_new(0);
    x->m_backward = hashtab_new(0);
    // Both fields are assigned before this test, so quickmap_free, the class's free routine, finds
    // a table or null in each and can clean up a half-made map.
    if (!x->m_forward || !x->m_backward) {
        object_free(x);
        return nullptr;
    }
    // Each table's values are the other's keys, owned by neither, so both are flagged before
    // anything is stored.
    hashtab_flags(x->m_forward, HASHTAB_DATA);
    hashtab_flags(x->m_backward, HASHTAB_DATA);
    return x;
}

void quickmap_free(quickmap *x) {
    if (!x)
        return;
    if (x->m_forward)
        freeobject(x->m_forward);
    if (x->m_backward)
        freeobject(x->m_backward);
    // Cleared so that a second call finds nothing to free.
    x->m_forward = x->m_backward = nullptr;
}

// Adding A with B stores A to B forward and B to A backward, so either key finds its partner with
// one lookup.
void quickmap_add(quickmap *x, void *key1, void *key2) {
    if (!x)
        return;
    hashtab_store(x->m_forward, key1, key2);
    hashtab_store(x->m_backward, key2, key1);
}

// Neither key is derived from the other: the caller must pass both keys of the same pair, or
// halves of two pairs would go.
void quickmap_drop(quickmap *x, void *key1, void *key2) {
    if (!x)
        return;
    hashtab_chuckkey(x->m_forward, key1);
    hashtab_chuckkey(x->m_backward, key2);
}

qerr quickmap_lookup_key1(quickmap *x, void *key1, void **key2) {
    if (!x)
        return QERR_GENERIC;
    return hashtab_lookup(x->m_forward, key1, key2);
}

qerr quickmap_lookup_key2(quickmap *x, void *key2, void **key1) {
    if (!x)
        return QERR_GENERIC;
    return hashtab_lookup(x->m_backward, key2, key1);
}

void quickmap_readonly(quickmap *x, qlong readonly) {
    if (!x)
        return;
    hashtab_readonly(x->m_forward, readonly);
    hashtab_readonly(x->m_backward, readonly);
}

void quickmap_initclass(void) {
    using qor::as_method;
    // A repeated call keeps the first class, which existing maps were allocated from.
    if (s_quickmap_class)
        return;
    qorclass *c = class_new("quickmap", as_method(quickmap_new), as_method(quickmap_free),
                            sizeof(quickmap), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(quickmap_add), "add", ATOM_CANT, 0);
    class_addmethod(c, as_method(quickmap_drop), "drop", ATOM_CANT, 0);
    class_addmethod(c, as_method(quickmap_lookup_key1), "lookup_key1", ATOM_CANT, 0);
    class_addmethod(c, as_method(quickmap_lookup_key2), "lookup_key2", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set last, so a failed class_new leaves it null and a later call tries again.
    s_quickmap_class = c;
}

} // extern "C"
