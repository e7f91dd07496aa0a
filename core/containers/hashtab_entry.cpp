/*
** core/containers/hashtab_entry.cpp — the entry objects of hash tables: a key, a value
** and the flags that decide whether the entry frees its value.
*/
#include "core/containers/container_classes.h"
#include "core/containers/hashtab_internal.h"

#include "qor/message.h"
#include "qor/object.h"

#include <cstdarg>

using namespace qor;

namespace {

// Makes and frees hash table entries and passes messages or callbacks on to the objects they hold.
// An entry's own flags are combined with those of its owning table, if any, to decide whether
// freeing it also releases the value.
qlong ht_entry_flags(hashtab_entry *x) {
    return x->e_flags | (x->e_owner ? x->e_owner->t_flags : 0);
}

} // namespace

extern "C" {

hashtab_entry *hashtab_entry_new(void *key, void *value) {
    auto *x = static_cast<hashtab_entry *>(object_alloc(hashtab_entry_class()));
    if (!x)
        return nullptr;
    x->e_key = key;
    x->e_value = value;
    x->e_flags = 0;
    x->e_owner = nullptr;
    return x;
}

void hashtab_entry_free(hashtab_entry *x) {
    if (!x)
        return;
    // This must come before the fields are cleared: an entry with flags 0 in a table flagged
    // HASHTAB_REFERENCE keeps its value only because the owner is still known.
    ht_release(x->e_value, ht_entry_flags(x));
    x->e_value = nullptr;
    x->e_flags = 0;
    x->e_owner = nullptr;
}

void *hashtab_entry_forward(hashtab_entry *x, symbol *selector, ...) {
    if (!x || !selector || !ht_is_object(x->e_value) ||
        (ht_entry_flags(x) & (HASHTAB_DATA | HASHTAB_RAWMEMORY)))
        return nullptr;
    void *a[7];
    va_list ap;
    va_start(ap, selector);
    for (auto &arg : a)
        arg = va_arg(ap, void *);
    va_end(ap);
    return object_method(x->e_value, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

void hashtab_entry_objfun(hashtab_entry *x, hashtab_fun fn, void *data) {
    if (x && fn && ht_is_object(x->e_value))
        fn(x->e_value, data);
}

// hashtab_chuck runs this on the entries first, so freeing the table releases none of their
// values.
void hashtab_entry_null(hashtab_entry *x) {
    if (x)
        x->e_value = nullptr;
}

} // extern "C"
