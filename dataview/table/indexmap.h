/*
** dataview/table/indexmap.h
** The index map: the row store of a data view section. An ordered run of
** opaque data pointers that answers both "which data lies at position i"
** (one array read) and "where does this data lie" (one hash look-up), and
** reorders itself by a comparison with a stable merge.
**
** Changes are serialized by the map's mutex and may come from any thread.
** Queries take no lock: a data view asks them on the main thread only,
** and debug builds assert that of the data view's own calls.
*/
#pragma once

#include "qor/object.h"
#include "qor/systhread.h"
#include "qor/types.h"

#include <unordered_map>

extern "C" {

struct _indexmap_entry;
using IndexmapLookup = std::unordered_map<void *, _indexmap_entry *>;

/* The record is open here so that "the data at a position", asked once per
   painted cell, is an inline array read rather than a call. */
struct indexmap {
    object ob;
    IndexmapLookup *lookup;
    _indexmap_entry **entries;
    // The data of entries[i] at i: "the row at a position" reads one
    // array, without a second load from a scattered entry.
    void **datas;
    qlong capacity;
    qlong count;
    systhread_mutex lock;
};

/* One row: index always equals its position; mark is set only while a
   multiple delete runs. */
struct _indexmap_entry {
    qlong index;
    void *data;
    qlong mark;
};

/* Nonzero when a goes before b. Equal rows answered nonzero keep their
   order; answered zero they swap. */
typedef qlong (*indexmap_cmp)(void *a, void *b);

void indexmap_initclass();
/* Null when memory runs out. Freed with object_free. */
indexmap *indexmap_new();
void indexmap_free(indexmap *x);
void indexmap_clear(indexmap *x);
/* QERR_NONE, or QERR_OUTOFMEM with the map unchanged. */
qerr indexmap_append(indexmap *x, void *data);
/* index is clamped to 0..count. */
qerr indexmap_insert(indexmap *x, qlong index, void *data);
/* 0, or -1 when the data is not in the map. */
qlong indexmap_delete(indexmap *x, void *data);
/* Data not in the map is skipped; one pass over the rows. Answers 0. */
qlong indexmap_delete_multi(indexmap *x, qlong count, void **datas);
inline void *indexmap_datafromindex(indexmap *x, qlong index) {
    return index >= 0 && index < x->count ? x->datas[index] : nullptr;
}
/* QERR_NONE and the index, or QERR_GENERIC with *index untouched. */
qerr indexmap_indexfromdata(indexmap *x, void *data, qlong *index);
qlong indexmap_getsize(indexmap *x);
void indexmap_sort(indexmap *x, indexmap_cmp cmp);

} // extern "C"

namespace qor {
/* Slots of the entry array now: starts at 100, grows by 100. */
qlong indexmap_capacity(indexmap *x);
} // namespace qor
