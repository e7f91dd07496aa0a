/*
** core/dictionaries/dictionary_index.cpp
** The look-up index beside a dictionary's table, laid out the way the keys
** came: a dense array of key, value word and type in insertion order, and
** a small open-addressed array of entry numbers (each with a few bits of
** the key's hash) that leads to them. A sequence count guards both:
** writers (one at a time, under the dictionary's edit lock) make it odd
** while they change table and index, and a reader that saw it odd or
** changed asks the table instead. Readers touch only the index, never an
** entry, so an entry freed meanwhile is never read; arrays outgrown are
** kept until the table goes, since a reader may still be looking into them.
*/
#include "core/dictionaries/dictionary_index.h"
#include "core/memory/sysmem_arena.h"

#include "qor/sysmem.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace qor {

namespace {

struct DenseEntry {
    symbol *key; // null: the key left
    uint64_t word;
    int16_t type;
    uint16_t pinned;
};

// Numbers of dense entries, from 1, under eight bits of their key's hash;
// 0 is an empty place.
using Place = uint32_t;
constexpr int kNumberBits = 24;
constexpr Place kNumberMask = (Place(1) << kNumberBits) - 1;

struct IndexSlots {
    uint64_t mask; // places - 1
    int shift;
    uint32_t room; // dense entries the array has room for
    uint32_t used; // dense entries written, the departed ones included
    IndexSlots *retired; // older arrays, on the chain of retired ones
    Place *places;
    DenseEntry *dense;
};

constexpr uint64_t kSmallest = 16;
constexpr uint64_t kLargest = uint64_t(1) << 24; // places; beyond, readers ask the table

template <class T> T load(const T &field) {
    return std::atomic_ref<T>(const_cast<T &>(field)).load(std::memory_order_relaxed);
}
template <class T> void put(T &field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

uint64_t word_of(const atom &a) {
    uint64_t w;
    std::memcpy(&w, &a.a_w, sizeof w);
    return w;
}

IndexSlots *slots_new(uint64_t places) {
    assert((places & (places - 1)) == 0);
    uint64_t room = places - places / 5;
    size_t bytes = sizeof(IndexSlots) + places * sizeof(Place) + room * sizeof(DenseEntry);
    auto *s = static_cast<IndexSlots *>(sysmem_newptrclear(static_cast<qlong>(bytes)));
    if (!s)
        return nullptr;
    s->mask = places - 1;
    s->shift = 64 - __builtin_ctzll(places);
    s->room = static_cast<uint32_t>(room);
    s->places = reinterpret_cast<Place *>(s + 1);
    s->dense = reinterpret_cast<DenseEntry *>(s->places + places);
    static_assert(sizeof(IndexSlots) % alignof(DenseEntry) == 0);
    return s;
}

void slots_free(IndexSlots *s) {
    while (s) {
        IndexSlots *older = s->retired;
        sysmem_freeptr(s);
        s = older;
    }
}

uint64_t hash_of(const symbol *key) {
    return reinterpret_cast<uintptr_t>(key) * UINT64_C(0x9E3779B97F4A7C15);
}
uint64_t home(const IndexSlots *s, uint64_t hash) { return hash >> s->shift; }
Place tag_of(uint64_t hash) { return static_cast<Place>((hash >> 8) & 0xFF) << kNumberBits; }

// The place leading to the key, or -1 (writers only).
int64_t place_find(const IndexSlots *s, const symbol *key) {
    uint64_t hash = hash_of(key);
    Place tag = tag_of(hash);
    for (uint64_t i = home(s, hash);; i = (i + 1) & s->mask) {
        Place p = s->places[i];
        if (!p)
            return -1;
        if ((p & ~kNumberMask) == tag && s->dense[(p & kNumberMask) - 1].key == key)
            return static_cast<int64_t>(i);
    }
}

void place_claim(IndexSlots *s, const symbol *key, uint32_t number) {
    uint64_t hash = hash_of(key);
    uint64_t i = home(s, hash);
    while (s->places[i])
        i = (i + 1) & s->mask;
    put<Place>(s->places[i], tag_of(hash) | number);
}

void dense_copy(DenseEntry &to, const DenseEntry &from) {
    put(to.type, from.type);
    put(to.word, from.word);
    put(to.pinned, from.pinned);
    put(to.key, from.key);
}

uint64_t places_for(qlong slotcount) {
    // A table sized for its load gets an index sized for the same load;
    // the default small table starts small and grows.
    if (slotcount <= 64)
        return kSmallest;
    uint64_t want = uint64_t(slotcount) + uint64_t(slotcount) / 4, places = kSmallest;
    while (places < want && places < kLargest)
        places <<= 1;
    return places;
}

} // namespace

struct DictionaryIndex {
    std::atomic<uint64_t> sequence{0};
    std::atomic<IndexSlots *> slots{nullptr}; // null once memory ran out: readers ask the table
    IndexSlots *retired = nullptr;            // outgrown arrays a reader may still look into
    uint64_t count = 0;                       // keys present
    int depth = 0;                            // writes nest when a notification writes back
    SysmemArena arena{};                      // the table's records, carved side by side
};

namespace {

DictionaryIndex *index_of(const hashtab *table) {
    return table ? static_cast<DictionaryIndex *>(table->t_extra) : nullptr;
}

void index_retire(DictionaryIndex *x, IndexSlots *s) {
    if (!s)
        return;
    s->retired = x->retired;
    x->retired = s;
}

// Gives up on the index when memory runs out: its readers ask the table.
void index_abandon(DictionaryIndex *x) {
    index_retire(x, x->slots.load(std::memory_order_relaxed));
    x->slots.store(nullptr, std::memory_order_release);
    x->count = 0;
}

// Room for one more dense entry: the departed are squeezed out, and the
// arrays double when the keys present fill more than half; false when
// abandoned.
bool index_room(DictionaryIndex *x) {
    IndexSlots *s = x->slots.load(std::memory_order_relaxed);
    if (!s)
        return false;
    if (s->used < s->room)
        return true;
    uint64_t places = s->mask + 1;
    if (x->count * 2 >= s->room)
        places *= 2;
    IndexSlots *made = places <= kLargest ? slots_new(places) : nullptr;
    if (!made) {
        index_abandon(x);
        return false;
    }
    for (uint32_t i = 0; i < s->used; i++) {
        const DenseEntry &e = s->dense[i];
        if (!e.key)
            continue;
        dense_copy(made->dense[made->used], e);
        made->used++;
        place_claim(made, e.key, made->used);
    }
    x->slots.store(made, std::memory_order_release);
    index_retire(x, s);
    return true;
}

// Takes place i out, moving later places of its run back so that no probe
// stops short of them.
void place_vacate(IndexSlots *s, uint64_t i) {
    for (uint64_t j = (i + 1) & s->mask;; j = (j + 1) & s->mask) {
        Place p = s->places[j];
        if (!p)
            break;
        uint64_t k = home(s, hash_of(s->dense[(p & kNumberMask) - 1].key));
        bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (stays)
            continue;
        put<Place>(s->places[i], p);
        i = j;
    }
    put<Place>(s->places[i], 0);
}

DenseEntry *dense_at(IndexSlots *s, int64_t place) {
    return &s->dense[(s->places[place] & kNumberMask) - 1];
}

} // namespace

void dictionary_index_attach(hashtab *table) {
    if (!table || table->t_extra)
        return;
    auto *x = static_cast<DictionaryIndex *>(sysmem_newptrclear(sizeof(DictionaryIndex)));
    if (!x)
        return;
    new (x) DictionaryIndex;
    IndexSlots *s = slots_new(places_for(table->t_slotcount));
    if (!s)
        s = slots_new(kSmallest);
    x->slots.store(s, std::memory_order_relaxed);
    table->t_extra = x;
}

void dictionary_index_detach(hashtab *table) {
    DictionaryIndex *x = index_of(table);
    if (!x)
        return;
    table->t_extra = nullptr;
    arena_release(&x->arena);
    slots_free(x->slots.load(std::memory_order_relaxed));
    slots_free(x->retired);
    x->~DictionaryIndex();
    sysmem_freeptr(x);
}

namespace {

// The dense entry of the key as a reader sees it, or null when absent;
// false when the search could not finish (the arrays are being changed).
// Inlined: it is most of a look-up.
[[gnu::always_inline]] inline bool reader_find(const IndexSlots *s, const symbol *key, const DenseEntry **found) {
    uint64_t hash = hash_of(key);
    Place tag = tag_of(hash);
    uint64_t i = home(s, hash);
    for (uint64_t probes = 0; probes <= s->mask; probes++, i = (i + 1) & s->mask) {
        Place p = load(s->places[i]);
        if (!p) {
            *found = nullptr;
            return true;
        }
        uint32_t number = p & kNumberMask;
        if ((p & ~kNumberMask) != tag || number > s->room)
            continue;
        const DenseEntry &e = s->dense[number - 1];
        if (load(e.key) == key) {
            *found = &e;
            return true;
        }
    }
    return false;
}

} // namespace

IndexAnswer dictionary_index_read(const hashtab *table, const symbol *key, atom *out) {
    DictionaryIndex *x = index_of(table);
    if (!x || !key)
        return IndexAnswer::ask_table;
    uint64_t before = x->sequence.load(std::memory_order_acquire);
    if (before & 1)
        return IndexAnswer::ask_table;
    const IndexSlots *s = x->slots.load(std::memory_order_acquire);
    if (!s)
        return IndexAnswer::ask_table;
    const DenseEntry *e = nullptr;
    IndexAnswer answer = IndexAnswer::ask_table;
    int16_t type = 0;
    uint64_t word = 0;
    if (reader_find(s, key, &e)) {
        answer = IndexAnswer::absent;
        if (e) {
            type = load(e->type);
            word = load(e->word);
            answer = type != ATOM_OBJ && !load(e->pinned) ? IndexAnswer::found
                                                          : IndexAnswer::ask_table;
        }
    }
    // What was read counts only if no writer began meanwhile.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (x->sequence.load(std::memory_order_relaxed) != before)
        return IndexAnswer::ask_table;
    if (answer == IndexAnswer::found) {
        out->a_type = type;
        std::memcpy(&out->a_w, &word, sizeof word);
    }
    return answer;
}

// A dictionary of a few keys (most of a document's) keeps its records in
// the system heap, where they pack as tightly as it can; an arena's chunk
// would be mostly empty.
constexpr uint64_t kArenaKeys = 32;

SysmemArena *dictionary_index_arena(hashtab *table) {
    DictionaryIndex *x = index_of(table);
    return x && x->count >= kArenaKeys ? &x->arena : nullptr;
}

bool dictionary_index_pinned(const hashtab *table, const symbol *key) {
    DictionaryIndex *x = index_of(table);
    if (!x)
        return true; // nothing to pin
    uint64_t before = x->sequence.load(std::memory_order_acquire);
    const IndexSlots *s = x->slots.load(std::memory_order_acquire);
    if (!s)
        return true;
    const DenseEntry *e = nullptr;
    bool pinned = reader_find(s, key, &e) && e && load(e->pinned);
    std::atomic_thread_fence(std::memory_order_acquire);
    return pinned && !(before & 1) && x->sequence.load(std::memory_order_relaxed) == before;
}

IndexWrite::IndexWrite(hashtab *table) : index(index_of(table)) {
    if (!index || index->depth++ > 0)
        return;
    index->sequence.store(index->sequence.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

IndexWrite::~IndexWrite() {
    if (!index || --index->depth > 0)
        return;
    index->sequence.store(index->sequence.load(std::memory_order_relaxed) + 1,
                          std::memory_order_release);
}

void IndexWrite::store(symbol *key, const atom &value) {
    if (!index || !key)
        return;
    IndexSlots *s = index->slots.load(std::memory_order_relaxed);
    int64_t place = s ? place_find(s, key) : -1;
    DenseEntry *e;
    if (place >= 0) {
        e = dense_at(s, place);
    } else {
        if (!index_room(index))
            return;
        s = index->slots.load(std::memory_order_relaxed);
        e = &s->dense[s->used];
        put<uint16_t>(e->pinned, 0);
        put(e->key, key);
        s->used++;
        place_claim(s, key, s->used);
        index->count++;
    }
    put(e->type, value.a_type);
    put(e->word, word_of(value));
}

void IndexWrite::remove(symbol *key) {
    IndexSlots *s = index ? index->slots.load(std::memory_order_relaxed) : nullptr;
    if (!s || !key)
        return;
    int64_t place = place_find(s, key);
    if (place < 0)
        return;
    DenseEntry *e = dense_at(s, place);
    place_vacate(s, static_cast<uint64_t>(place));
    put<symbol *>(e->key, nullptr);
    index->count--;
}

void IndexWrite::pin(symbol *key) {
    IndexSlots *s = index ? index->slots.load(std::memory_order_relaxed) : nullptr;
    if (!s || !key)
        return;
    int64_t place = place_find(s, key);
    if (place >= 0)
        put<uint16_t>(dense_at(s, place)->pinned, 1);
}

} // namespace qor
