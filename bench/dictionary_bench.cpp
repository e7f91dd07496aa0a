// The dictionary against std::unordered_map<symbol *, atom>, 100,000 keys:
// storing, looking up, and walking the entries (the dictionary in insertion
// order). The dictionary's table is sized for the keys (100,003 slots): its
// slot count is fixed, and the default 59 slots would make every lookup a
// walk along a bucket of some 1,700 entries. Every iteration times both
// side by side; "ratio" is dictionary time over map time.
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_floor.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <pthread.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const qlong kKeys = qor::bench::sized<qlong>(100000, 1000);
const qlong kSlots = qor::bench::sized<qlong>(100003, 1009);

const std::vector<symbol *> &keys() {
    static const std::vector<symbol *> made = [] {
        std::vector<symbol *> out;
        out.reserve(kKeys);
        for (qlong i = 0; i < kKeys; i++)
            out.push_back(gensym(("key" + std::to_string(i)).c_str()));
        return out;
    }();
    return made;
}

using qor::bench::seconds;

using Map = std::unordered_map<symbol *, atom>;

dictionary *filled(qlong slots) {
    dictionary *d = dictionary_new_hashsize(slots);
    for (qlong i = 0; i < kKeys; i++)
        dictionary_appendlong(d, keys()[i], i);
    return d;
}

Map filled_map() {
    Map m;
    for (qlong i = 0; i < kKeys; i++) {
        atom a;
        atom_setlong(&a, i);
        m[keys()[i]] = a;
    }
    return m;
}

void BM_DictionaryStore(benchmark::State &state) {
    keys();
    qor::bench::RatioTimer pair(state, kKeys, "key", "map");
    for (auto _ : state) {
        dictionary *d = nullptr;
        double ours = seconds([&] { d = filled(kSlots); });
        Map m;
        double theirs = seconds([&] { m = filled_map(); });
        benchmark::DoNotOptimize(m.size());
        pair.add(ours, theirs);
        object_free(d);
    }
}
BENCHMARK(BM_DictionaryStore)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor under the store: only the records a dictionary's published
// layout needs for a new key (its entry object, the table's entry object,
// the bucket list with its mutex the first time a slot is used, and two
// list elements), allocated with plain malloc and linked under the two
// locks every store takes (the bucket's and the order list's), with no
// look-up, notification, index or check. Its ratio to the map is the best
// any store keeping that layout can reach on this machine.
struct FloorBucket {
    linklist list;
    pthread_mutex_t lock;
};

using qor::bench::floor_link;

struct FloorTable {
    std::vector<FloorBucket *> slots = std::vector<FloorBucket *>(kSlots, nullptr);
    FloorBucket order{};
    std::vector<void *> blocks;
};

void floor_fill(FloorTable &t) {
    pthread_mutex_init(&t.order.lock, nullptr);
    for (qlong i = 0; i < kKeys; i++) {
        symbol *key = keys()[i];
        auto *entry = static_cast<dictionary_entry *>(std::malloc(sizeof(dictionary_entry)));
        entry->e_key = key;
        atom_setlong(&entry->e_value, i);
        entry->e_flags = 0;
        FloorBucket *&bucket = t.slots[reinterpret_cast<uintptr_t>(key) % kSlots];
        if (!bucket) {
            bucket = static_cast<FloorBucket *>(std::calloc(1, sizeof(FloorBucket)));
            pthread_mutex_init(&bucket->lock, nullptr);
            t.blocks.push_back(bucket);
        }
        pthread_mutex_lock(&bucket->lock);
        auto *hentry = static_cast<hashtab_entry *>(std::malloc(sizeof(hashtab_entry)));
        hentry->e_key = key;
        hentry->e_value = entry;
        hentry->e_flags = 0;
        auto *element = static_cast<linklist_element *>(std::malloc(sizeof(linklist_element)));
        floor_link(&bucket->list, element, hentry);
        pthread_mutex_unlock(&bucket->lock);
        pthread_mutex_lock(&t.order.lock);
        auto *ordered = static_cast<linklist_element *>(std::malloc(sizeof(linklist_element)));
        floor_link(&t.order.list, ordered, entry);
        pthread_mutex_unlock(&t.order.lock);
        t.blocks.push_back(entry);
        t.blocks.push_back(hentry);
        t.blocks.push_back(element);
        t.blocks.push_back(ordered);
    }
}

void BM_DictionaryStoreFloor(benchmark::State &state) {
    keys();
    qor::bench::RatioTimer pair(state, kKeys, "key", "map");
    for (auto _ : state) {
        FloorTable t;
        t.blocks.reserve(5 * kKeys);
        double ours = seconds([&] { floor_fill(t); });
        Map m;
        double theirs = seconds([&] { m = filled_map(); });
        benchmark::DoNotOptimize(m.size());
        pair.add(ours, theirs);
        for (void *b : t.blocks)
            std::free(b);
    }
}
BENCHMARK(BM_DictionaryStoreFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// Heap bytes held per key once filled: the dictionary (table, buckets,
// entries, order list) against the map (nodes and bucket array). The keys
// are interned beforehand, so their symbols count for neither.
// Signed, so that a heap that shrank (or an allocator that keeps no
// figures) reads as zero rather than wrapping.
double heap_in_use() { return double(mallinfo2().uordblks); }

void BM_DictionaryMemory(benchmark::State &state) {
    keys();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double before = heap_in_use();
        dictionary *d = filled(kSlots);
        ours = std::max(0.0, heap_in_use() - before) / double(kKeys);
        before = heap_in_use();
        {
            Map m = filled_map();
            theirs = std::max(0.0, heap_in_use() - before) / double(kKeys);
            benchmark::DoNotOptimize(m.size());
        }
        object_free(d);
    }
    state.counters["bytes_per_entry"] = ours;
    state.counters["map_bytes_per_entry"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
}
BENCHMARK(BM_DictionaryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Lookups and walks share one filled dictionary and map: filling them is
// what takes the time, and the store benchmark measures that already.
struct Filled {
    dictionary *d = filled(kSlots);
    Map m = filled_map();
};
Filled &shared() {
    static Filled f;
    return f;
}

void BM_DictionaryLookup(benchmark::State &state) {
    dictionary *d = shared().d;
    Map &m = shared().m;
    qor::bench::RatioTimer pair(state, kKeys, "key", "map");
    for (auto _ : state) {
        qlong sum = 0;
        double ours = seconds([&] {
            for (symbol *k : keys()) {
                qlong v = 0;
                dictionary_getlong(d, k, &v);
                sum += v;
            }
        });
        qlong msum = 0;
        double theirs = seconds([&] {
            for (symbol *k : keys())
                msum += atom_getlong(&m.find(k)->second);
        });
        benchmark::DoNotOptimize(sum + msum);
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_DictionaryLookup)->UseManualTime()->Unit(benchmark::kMillisecond);

qlong add_value(dictionary_entry *e, void *sum) {
    *static_cast<qlong *>(sum) += e->e_value.a_w.w_long;
    return 0;
}

void BM_DictionaryIterateInOrder(benchmark::State &state) {
    dictionary *d = shared().d;
    Map &m = shared().m;
    qor::bench::RatioTimer pair(state, kKeys, "key", "map");
    for (auto _ : state) {
        qlong sum = 0;
        double ours = seconds([&] { dictionary_funall(d, add_value, &sum); });
        qlong msum = 0;
        double theirs = seconds([&] {
            for (const auto &kv : m)
                msum += kv.second.a_w.w_long;
        });
        benchmark::DoNotOptimize(sum + msum);
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_DictionaryIterateInOrder)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
