/*
** dataview/table/indexmap.cpp
** The index map: an array of entries for "data at a position" and a hash
** from data to entry for "position of a datum". The hash grows with the
** rows (it starts at 1021 buckets) so a look-up among a hundred thousand
** rows stays one probe, not a walk of a long bucket.
*/
#include "dataview/table/indexmap.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr qlong kGrowth = 100;
constexpr size_t kLookupSlots = 1021;



} // namespace

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

class Locked {
public:
    explicit Locked(indexmap *x) : x_(x) { systhread_mutex_lock(x_->lock); }
    ~Locked() { systhread_mutex_unlock(x_->lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    indexmap *x_;
};

void free_rows(indexmap *x) {
    for (qlong i = 0; i < x->count; ++i)
        delete x->entries[i];
    delete x->lookup;
    sysmem_freeptr(x->entries);
    sysmem_freeptr(x->datas);
    x->lookup = nullptr;
    x->entries = nullptr;
    x->datas = nullptr;
    x->count = x->capacity = 0;
}

bool start_empty(indexmap *x) {
    return qor::edge(false, [x] {
        x->lookup = new IndexmapLookup(kLookupSlots);
        x->entries = static_cast<_indexmap_entry **>(
            sysmem_newptrclear(kGrowth * static_cast<qlong>(sizeof(void *))));
        x->datas =
            static_cast<void **>(sysmem_newptrclear(kGrowth * static_cast<qlong>(sizeof(void *))));
        if (!x->entries || !x->datas)
            return false;
        x->capacity = kGrowth;
        x->count = 0;
        return true;
    });
}

// Room for `needed` entries, growing by 100 at a time.
bool reserve(indexmap *x, qlong needed) {
    if (needed < x->capacity)
        return true;
    const qlong capacity = x->capacity + kGrowth;
    const qlong bytes = capacity * static_cast<qlong>(sizeof(void *));
    void *grown = sysmem_resizeptrclear(x->entries, bytes);
    if (!grown)
        return false;
    x->entries = static_cast<_indexmap_entry **>(grown);
    grown = sysmem_resizeptrclear(x->datas, bytes);
    if (!grown)
        return false; // entries grown alone: the next append grows both again
    x->datas = static_cast<void **>(grown);
    x->capacity = capacity;
    return true;
}

void renumber(indexmap *x, qlong from) {
    for (qlong i = from; i < x->count; ++i) {
        x->entries[i]->index = i;
        x->datas[i] = x->entries[i]->data;
    }
}

// A new entry entered in the lookup; null when memory runs out.
_indexmap_entry *enter(indexmap *x, qlong index, void *data) {
    return qor::edge(static_cast<_indexmap_entry *>(nullptr), [&] {
        auto *e = new _indexmap_entry{index, data, 0};
        try {
            (*x->lookup)[data] = e;
        } catch (...) {
            delete e;
            throw;
        }
        return e;
    });
}

void *map_new() {
    auto *x = static_cast<indexmap *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (systhread_mutex_new(&x->lock, 0) != QERR_NONE) {
        x->lock = nullptr;
        object_free(x);
        return nullptr;
    }
    if (!start_empty(x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void make_class() {
    g_class = class_new("indexmap", qor::as_method(map_new), qor::as_method(indexmap_free),
                        sizeof(indexmap), nullptr, 0);
}

// A row as the sort moves it: its datum beside its entry, so comparisons
// read the datum without a load from the entry and no look-up is needed
// once the order is known.
struct SortRow {
    void *data;
    _indexmap_entry *entry;
};

// Merges runs [lo, mid) and [mid, hi) of `from` into `to`, taking the
// earlier run's row whenever the comparison answers nonzero.
void merge(const SortRow *from, SortRow *to, size_t lo, size_t mid, size_t hi, indexmap_cmp cmp) {
    size_t a = lo, b = mid, out = lo;
    while (a < mid && b < hi)
        to[out++] = cmp(from[a].data, from[b].data) ? from[a++] : from[b++];
    while (a < mid)
        to[out++] = from[a++];
    while (b < hi)
        to[out++] = from[b++];
}

// Bottom-up merge sort, ping-ponging between the two buffers.
void merge_sort(std::vector<SortRow> &rows, indexmap_cmp cmp) {
    const size_t n = rows.size();
    std::vector<SortRow> other(n);
    SortRow *from = rows.data(), *to = other.data();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width)
            merge(from, to, lo, std::min(lo + width, n), std::min(lo + 2 * width, n), cmp);
        std::swap(from, to);
    }
    if (from != rows.data())
        std::memcpy(rows.data(), from, n * sizeof(SortRow));
}

} // namespace

extern "C" {

void indexmap_initclass() { std::call_once(g_once, make_class); }

indexmap *indexmap_new() {
    indexmap_initclass();
    return g_class ? static_cast<indexmap *>(map_new()) : nullptr;
}

void indexmap_free(indexmap *x) {
    free_rows(x);
    if (x->lock)
        systhread_mutex_free(x->lock);
}

void indexmap_clear(indexmap *x) {
    Locked held(x);
    free_rows(x);
    start_empty(x);
}

qerr indexmap_append(indexmap *x, void *data) {
    Locked held(x);
    if (!x->entries || !reserve(x, x->count))
        return QERR_OUTOFMEM;
    _indexmap_entry *e = enter(x, x->count, data);
    if (!e)
        return QERR_OUTOFMEM;
    x->datas[x->count] = data;
    x->entries[x->count++] = e;
    return QERR_NONE;
}

qerr indexmap_insert(indexmap *x, qlong index, void *data) {
    Locked held(x);
    index = std::clamp<qlong>(index, 0, x->count);
    if (!x->entries || !reserve(x, x->count + 1))
        return QERR_OUTOFMEM;
    _indexmap_entry *e = enter(x, index, data);
    if (!e)
        return QERR_OUTOFMEM;
    std::memmove(x->entries + index + 1, x->entries + index,
                 static_cast<size_t>(x->count - index) * sizeof(void *));
    x->entries[index] = e;
    x->count++;
    renumber(x, index);
    return QERR_NONE;
}

qlong indexmap_delete(indexmap *x, void *data) {
    Locked held(x);
    auto found = x->lookup ? x->lookup->find(data) : IndexmapLookup::iterator();
    if (!x->lookup || found == x->lookup->end())
        return -1;
    _indexmap_entry *e = found->second;
    x->lookup->erase(found);
    const qlong index = e->index;
    std::memmove(x->entries + index, x->entries + index + 1,
                 static_cast<size_t>(x->count - index - 1) * sizeof(void *));
    x->count--;
    x->entries[x->count] = nullptr;
    x->datas[x->count] = nullptr;
    renumber(x, index);
    delete e;
    return 0;
}

qlong indexmap_delete_multi(indexmap *x, qlong count, void **datas) {
    Locked held(x);
    if (!x->lookup || !datas)
        return 0;
    for (qlong i = 0; i < count; ++i)
        if (auto found = x->lookup->find(datas[i]); found != x->lookup->end())
            if (found->second->index < x->count)
                found->second->mark = 1;
    qlong kept = 0;
    for (qlong i = 0; i < x->count; ++i) {
        _indexmap_entry *e = x->entries[i];
        if (e->mark) {
            x->lookup->erase(e->data);
            delete e;
        } else {
            e->index = kept;
            x->datas[kept] = e->data;
            x->entries[kept++] = e;
        }
    }
    for (qlong i = kept; i < x->count; ++i) {
        x->entries[i] = nullptr;
        x->datas[i] = nullptr;
    }
    x->count = kept;
    return 0;
}

// The inline definition lives in the header; this keeps one out-of-line
// copy for callers that take its address or link by name.
[[gnu::used]] static void *(*const keep_datafromindex)(indexmap *, qlong) = &indexmap_datafromindex;

qerr indexmap_indexfromdata(indexmap *x, void *data, qlong *index) {
    if (!x->lookup)
        return QERR_GENERIC;
    auto found = x->lookup->find(data);
    if (found == x->lookup->end())
        return QERR_GENERIC;
    *index = found->second->index;
    return QERR_NONE;
}

qlong indexmap_getsize(indexmap *x) { return x->count; }

void indexmap_sort(indexmap *x, indexmap_cmp cmp) {
    Locked held(x);
    if (x->count < 2)
        return;
    qor::edge([&] {
        std::vector<SortRow> rows(static_cast<size_t>(x->count));
        for (qlong i = 0; i < x->count; ++i)
            rows[static_cast<size_t>(i)] = {x->datas[i], x->entries[i]};
        merge_sort(rows, cmp);
        for (qlong i = 0; i < x->count; ++i) {
            _indexmap_entry *e = rows[static_cast<size_t>(i)].entry;
            e->index = i;
            x->entries[i] = e;
            x->datas[i] = e->data;
        }
    });
}

} // extern "C"

namespace qor {
qlong indexmap_capacity(indexmap *x) { return x->capacity; }
} // namespace qor
