/*
** core/containers/hashtab_walk.cpp — walking a hash table slot by slot through its
** buckets' own walks (so removals during a walk are safe), and the bulk
** reads built on them: size, keys, lists of values or entries, statistics.
*/
#include "core/containers/hashtab_internal.h"

#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstdarg>

using namespace qor;

namespace {

// Visits a hash table by going through its slots in index order and letting each slot's bucket, a
// linklist, walk its own entries. ht_walk adapts a C++ callable to that bucket walk, and most of
// the bulk reads collect through it. A null table, or one without slots, simply yields no visits.
// No lock is taken here for the table as a whole, so a size, key array or list gathered while
// another thread edits the table need not match one single moment.
template <class Each> void ht_each_bucket(hashtab *x, Each &&each) {
    if (!x || !x->t_slots)
        return;
    for (qlong i = 0; i < x->t_slotcount; i++)
        if (linklist *bucket = ht_bucket_at(x, i))
            each(bucket);
}

// A walk of every entry with a C++ callable.
template <class Fn> void ht_walk(hashtab *x, Fn &&fn) {
    // The lambda captures nothing, so it converts to the plain function pointer linklist_funall
    // takes; the callable itself travels by address through data.
    auto trampoline = [](void *entry, void *data) -> qlong {
        (*static_cast<Fn *>(data))(static_cast<hashtab_entry *>(entry));
        return 0;
    };
    ht_each_bucket(x, [&](linklist *bucket) { linklist_funall(bucket, trampoline, &fn); });
}

} // namespace

extern "C" {

qerr hashtab_funall(hashtab *x, hashtab_fun fn, void *data) {
    if (!x || !fn)
        return QERR_GENERIC;
    ht_each_bucket(x, [&](linklist *bucket) { linklist_funall(bucket, fn, data); });
    return 0;
}

qerr hashtab_funall_sorted(hashtab *x, hashtab_fun fn, void *data, linklist_cmp cmp) {
    if (!x || !fn || !cmp)
        return QERR_GENERIC;
    // With no list passed in, one is made only at the first entry, so an empty table gives null
    // here and counts as success.
    linklist *sorted = hashtab_entriestolinklist(x, nullptr);
    if (!sorted)
        return 0;
    linklist_sort(sorted, cmp);
    linklist_funall(sorted, fn, data);
    // The entries still belong to the table: linklist_chuck drops only the elements and the list,
    // while linklist_free would let go of the entries too.
    linklist_chuck(sorted);
    return 0;
}

qerr hashtab_objfunall(hashtab *x, hashtab_fun fn, void *data) {
    if (!x || !fn)
        return QERR_GENERIC;
    ht_walk(x, [&](hashtab_entry *e) { hashtab_entry_objfun(e, fn, data); });
    return 0;
}

qerr hashtab_methodall_imp(hashtab *x, symbol *selector, void *p1, void *p2, void *p3, void *p4,
                           void *p5, void *p6, void *p7) {
    if (!x || !selector)
        return QERR_GENERIC;
    ht_walk(x, [&](hashtab_entry *e) {
        hashtab_entry_forward(e, selector, p1, p2, p3, p4, p5, p6, p7);
    });
    return 0;
}

qerr hashtab_methodall(hashtab *x, symbol *selector, ...) {
    void *a[7];
    va_list ap;
    va_start(ap, selector);
    // Read in a loop before the call, because C++ leaves the evaluation order of call arguments
    // open and va_arg inside the call could swap them.
    for (auto &arg : a)
        arg = va_arg(ap, void *);
    va_end(ap);
    return hashtab_methodall_imp(x, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

// Unlike the function given to hashtab_funall, test receives the stored value, not the entry. The
// first match is the one in the lowest slot, whatever the order of insertion.
qerr hashtab_findfirst(hashtab *x, void **value, hashtab_fun test, void *data) {
    if (!value)
        return QERR_GENERIC;
    *value = nullptr;
    if (!x || !x->t_slots || !test)
        return QERR_GENERIC;
    struct Search {
        hashtab_fun test;
        void *data;
    } search{test, data};
    auto onvalue = [](void *entry, void *s) -> qlong {
        auto *find = static_cast<Search *>(s);
        return find->test(static_cast<hashtab_entry *>(entry)->e_value, find->data);
    };
    for (qlong i = 0; i < x->t_slotcount; i++) {
        linklist *bucket = ht_bucket_at(x, i);
        void *found = nullptr;
        // The result is a position within the bucket, so 0 is a hit on its first entry and only -1
        // means no match.
        if (bucket && linklist_findfirst(bucket, &found, onvalue, &search) >= 0) {
            *value = static_cast<hashtab_entry *>(found)->e_value;
            return 0;
        }
    }
    return QERR_GENERIC;
}

qlong hashtab_getsize(hashtab *x) {
    qlong size = 0;
    ht_each_bucket(x, [&](linklist *bucket) { size += linklist_getsize(bucket); });
    return size;
}

qerr hashtab_getkeys(hashtab *x, qlong *count, symbol ***keys) {
    if (!count || !keys)
        return QERR_GENERIC;
    // The caller's array is used only when it comes with a positive capacity; otherwise one is
    // allocated and passes to the caller. With a capacity of 4 and 10 entries, four keys are
    // written, *count becomes 4 and the result is still 0.
    bool callers = *count > 0 && *keys;
    qlong size = hashtab_getsize(x);
    if (size == 0) {
        *count = 0;
        if (!callers)
            *keys = nullptr;
        return 0;
    }
    qlong room = callers ? *count : size;
    symbol **out = callers ? *keys : static_cast<symbol **>(sysmem_newptr(size * sizeof(symbol *)));
    if (!out) {
        *count = 0;
        *keys = nullptr;
        return QERR_GENERIC;
    }
    // The table may grow during the walk: never past the room there is.
    qlong n = 0;
    ht_walk(x, [&](hashtab_entry *e) {
        if (n < room)
            out[n++] = static_cast<symbol *>(e->e_key);
    });
    *count = n;
    *keys = out;
    return 0;
}

// Appends to the given list, or makes one at the first value, so null with an empty table returns
// null. The values are shared with the table, not copied.
linklist *hashtab_tolinklist(hashtab *x, linklist *list) {
    ht_walk(x, [&](hashtab_entry *e) {
        if (!list)
            list = linklist_new();
        linklist_append(list, e->e_value);
    });
    return list;
}

linklist *hashtab_entriestolinklist(hashtab *x, linklist *list) {
    ht_walk(x, [&](hashtab_entry *e) {
        if (!list)
            list = linklist_new();
        linklist_append(list, e);
    });
    return list;
}

void hashtab_print(hashtab *x) {
    if (!x || !x->t_slots)
        return;
    qlong total = 0, used = 0, most = 0;
    for (qlong i = 0; i < x->t_slotcount; i++) {
        // An empty slot may have no bucket at all; linklist_getsize answers 0 for null. Slots
        // holding 3, 0 and 1 entries give total 4, used 2, average 2.0 and maximum 3.
        qlong n = linklist_getsize(ht_bucket_at(x, i));
        if (!n)
            continue;
        post("slot[%d] contains %d entries", static_cast<int>(i), static_cast<int>(n));
        total += n;
        used++;
        if (n > most)
            most = n;
    }
    post("total size is %d entries", static_cast<int>(total));
    post("using %d out of %d slots", static_cast<int>(used), static_cast<int>(x->t_slotcount));
    post("average entries per non-empty slot is %f",
         used ? static_cast<double>(total) / static_cast<double>(used) : 0.0);
    post("maximum entries in a slot is %d", static_cast<int>(most));
}

} // extern "C"
