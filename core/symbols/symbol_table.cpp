/*
** core/symbols/symbol_table.cpp
** The process-wide symbol table: the fixed index of built-in records, the
** run-time hash of symbols made by gensym, and the blocks their records and
** texts are carved from. Lookups take no lock; creation is serialised.
** Index and chains are placed by a word-at-a-time hash of the text's length,
** head and tail, and of its middle when it has one; the fixed byte-at-a-time hash is worked out only for the
** bucket number lookupsym reports and for rawhash.
*/
#include "core/symbols/symbol_table.h"

#include "qor/commonsyms.h"
#include "qor/legacysyms.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>

namespace qor {
namespace {

constexpr size_t kIndexSlots = 1973;
constexpr uint64_t kBuckets = 32749;
constexpr size_t kBucketRoom = 32768; // the hash array is allocated a little larger
constexpr size_t kChainMask = kBucketRoom - 1;
static_assert((kBucketRoom & kChainMask) == 0, "chains are chosen by a mask");
constexpr size_t kRecordsPerBlock = 160;
constexpr size_t kStringBlock = 32768;
constexpr size_t kHashedBytes = 16;

static_assert(SYMBOL_TEXT_MAX + 1 == kStringBlock, "the longest text fills one string block");

// A text to intern, in up to two pieces: the context digits that replace a
// "---" prefix, and the rest. Never zero-terminated at body + blen.
struct Key {
    char prefix[3];
    size_t plen; // 0 or 3
    const char *body;
    size_t blen;
    uint64_t place; // the placing hash: index slot and chain
};

struct Table {
    symbol **index;         // kIndexSlots built-in records, linear probing
    SymbolRecord **buckets; // chains of run-time symbols, newest first
    SymbolRecord *records;  // the block new records come from
    size_t records_used;
    char *strings; // the block new texts are copied into
    size_t strings_used;
    qlong runtime_count;
};

Table g_tab;
std::atomic<bool> g_ready{false};
std::mutex g_symtab_critical;
std::atomic<uint64_t> g_block_allocations{0};
std::atomic<uint64_t> g_block_bytes{0};
std::atomic<SymtabAllocator> g_allocator{nullptr};

void *table_alloc(qlong size) {
    SymtabAllocator alloc = g_allocator.load(std::memory_order_relaxed);
    void *block = alloc ? alloc(size) : sysmem_newptrclear(size);
    if (block) {
        g_block_allocations.fetch_add(1, std::memory_order_relaxed);
        g_block_bytes.fetch_add(static_cast<uint64_t>(size), std::memory_order_relaxed);
    }
    return block;
}

uint64_t hash_step(uint64_t h, char byte) {
    // The byte is taken as signed and widened: texts beyond ASCII hash as
    // they always have, which keeps bucket numbers stable across builds.
    uint64_t c = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(byte)));
    return (h + c) * c;
}

uint64_t hash_bytes(const char *text, size_t len) {
    // Object names share a long "obj:" prefix; their tails tell them apart.
    if (len > kHashedBytes && std::memcmp(text, "obj:", 4) == 0) {
        text += len - kHashedBytes;
        len = kHashedBytes;
    }
    uint64_t h = 1;
    for (size_t i = 0; i < len && i < kHashedBytes; i++)
        h = hash_step(h, text[i]);
    return h;
}

uint64_t key_hash(const Key &k) {
    if (k.plen == 0)
        return hash_bytes(k.body, k.blen);
    uint64_t h = 1;
    for (size_t i = 0; i < k.plen; i++)
        h = hash_step(h, k.prefix[i]);
    for (size_t i = 0; i < k.blen && k.plen + i < kHashedBytes; i++)
        h = hash_step(h, k.body[i]);
    return h;
}

uint64_t load8(const char *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint64_t load4(const char *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The high and low halves of the full product, folded: every input bit
// reaches many output bits in one multiplication.
uint64_t fold_mix(uint64_t a, uint64_t b) {
    unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// `head` holds the first min(len, 16) bytes of the text and `tail` its last
// min(len, 16) bytes. Texts that share a long prefix ("obj:" names) still
// differ in their tails, and the length tells most of the rest apart.
inline __attribute__((always_inline)) uint64_t place_hash(const char *head, const char *tail,
                                                          size_t len) {
    constexpr uint64_t k1 = 0xa0761d6478bd642full, k2 = 0xe7037ed1a0b428dbull,
                       k3 = 0x8ebc6af09c88c6e3ull;
    uint64_t a = 0, b = 0;
    if (len >= 8) {
        a = load8(head);
        b = load8(head + std::min<size_t>(len, 16) - 8);
    } else if (len >= 4) {
        a = load4(head);
        b = load4(head + len - 4);
    } else if (len > 0) {
        a = static_cast<unsigned char>(head[0]) |
            static_cast<uint64_t>(static_cast<unsigned char>(head[len / 2])) << 8 |
            static_cast<uint64_t>(static_cast<unsigned char>(head[len - 1])) << 16;
    }
    uint64_t h = fold_mix(a ^ k1, b ^ k2 ^ len);
    if (len > 16)
        h = fold_mix(h ^ load8(tail), load8(tail + 8) ^ k3);
    return h;
}

// Texts longer than head and tail together also fold in what lies between,
// a word at a time: texts of one length that differ only inside, such as
// paths through sibling folders, would otherwise all share one chain, and
// every lookup would compare each of them in full. A found text is
// compared in full anyway, so reading it once more costs no more than that.
// `at(i)` is the joined text's word at byte i; the words cover bytes 16 to
// len - 16, the last one overlapping its neighbour, and none starts before
// byte 9, so the digits of a substituted key are never read through it.
template <typename WordAt> uint64_t fold_middle(uint64_t h, size_t len, WordAt at) {
    constexpr uint64_t k4 = 0x589965cc75374cc3ull;
    for (size_t i = 16; i < len - 16; i += 8)
        h = fold_mix(h ^ at(std::min(i, len - 24)), k4);
    return h;
}

uint64_t key_place(const Key &k) {
    const size_t len = k.plen + k.blen;
    const size_t edge = std::min<size_t>(len, 16);
    uint64_t h;
    if (k.plen == 0) {
        h = place_hash(k.body, k.body + len - edge, len);
    } else {
        // The digits and the body as one text, head and tail only.
        auto at = [&k](size_t i) { return i < k.plen ? k.prefix[i] : k.body[i - k.plen]; };
        char head[16], tail[16];
        for (size_t i = 0; i < edge; i++) {
            head[i] = at(i);
            tail[i] = at(len - edge + i);
        }
        h = place_hash(head, tail, len);
    }
    if (len <= 32)
        return h;
    return fold_middle(h, len, [&k](size_t i) { return load8(k.body + (i - k.plen)); });
}

Key plain_key(const char *text, size_t len) {
    Key k{{0, 0, 0}, 0, text, std::min<size_t>(len, SYMBOL_TEXT_MAX), 0};
    k.place = key_place(k);
    return k;
}

bool matches(const char *name, const Key &k) {
    // Most candidates differ in their first byte; settle those without a call.
    char first = k.plen ? k.prefix[0] : k.blen ? k.body[0] : 0;
    if (name[0] != first)
        return false;
    // strncmp stops at the stored text's end, so a shorter name is never
    // read past; a full match of both pieces then needs its terminator.
    if (k.plen && std::strncmp(name, k.prefix, k.plen) != 0)
        return false;
    name += k.plen;
    return std::strncmp(name, k.body, k.blen) == 0 && name[k.blen] == 0;
}

SymbolRecord *chain_head(uint64_t place) {
    return std::atomic_ref<SymbolRecord *>(g_tab.buckets[place & kChainMask])
        .load(std::memory_order_acquire);
}

// The symbol last found at each place, looked at before the index and the
// chains: a hit costs one load and one comparison of known length. A slot
// holds the record's address in its low 48 bits and its text's length
// (never above 32,767) in the high 16. Symbols are never freed, so a stale
// slot is only a miss.
constexpr size_t kRecentSlots = 4096;
constexpr int kLengthShift = 48;
std::atomic<uint64_t> g_recent[kRecentSlots];

symbol *recent(const Key &k) {
    uint64_t word = g_recent[k.place % kRecentSlots].load(std::memory_order_acquire);
    if (!word || k.plen || (word >> kLengthShift) != k.blen)
        return nullptr;
    auto *s = reinterpret_cast<symbol *>(static_cast<uintptr_t>(word & ((1ull << kLengthShift) - 1)));
    return std::memcmp(s->name, k.body, k.blen) == 0 ? s : nullptr;
}

void remember(const Key &k, symbol *s) {
    auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(s));
    if (k.plen || (address >> kLengthShift) != 0)
        return; // only plain texts, only where the address fits
    uint64_t word = address | static_cast<uint64_t>(k.blen) << kLengthShift;
    std::atomic<uint64_t> &slot = g_recent[k.place % kRecentSlots];
    if (slot.load(std::memory_order_relaxed) != word)
        slot.store(word, std::memory_order_release);
}

symbol *find(const Key &k) {
    for (size_t slot = k.place % kIndexSlots; g_tab.index[slot]; slot = (slot + 1) % kIndexSlots)
        if (matches(g_tab.index[slot]->name, k))
            return g_tab.index[slot];
    for (SymbolRecord *r = chain_head(k.place); r; r = r->link)
        if (matches(r->sym.name, k))
            return &r->sym;
    return nullptr;
}

// Under the table mutex.
symbol *create(const Key &k) {
    if (!g_tab.records || g_tab.records_used == kRecordsPerBlock) {
        void *block = table_alloc(kRecordsPerBlock * sizeof(SymbolRecord));
        if (!block) {
            debug_printf("no space for new symbol");
            return nullptr;
        }
        g_tab.records = static_cast<SymbolRecord *>(block);
        g_tab.records_used = 0;
    }
    size_t n = k.plen + k.blen + 1;
    assert(n <= kStringBlock);
    if (!g_tab.strings || kStringBlock - g_tab.strings_used < n) {
        void *block = table_alloc(kStringBlock);
        if (!block) {
            debug_printf("no space for new string");
            return nullptr;
        }
        g_tab.strings = static_cast<char *>(block);
        g_tab.strings_used = 0;
    }
    char *copy = g_tab.strings + g_tab.strings_used;
    std::memcpy(copy, k.prefix, k.plen);
    std::memcpy(copy + k.plen, k.body, k.blen);
    copy[n - 1] = 0;
    g_tab.strings_used += n;

    SymbolRecord *r = &g_tab.records[g_tab.records_used++];
    r->sym.name = copy;
    r->sym.thing = nullptr;
    std::atomic_ref<SymbolRecord *> head(g_tab.buckets[k.place & kChainMask]);
    r->link = head.load(std::memory_order_relaxed);
    head.store(r, std::memory_order_release); // readers now see the whole record
    g_tab.runtime_count++;
    return &r->sym;
}

void index_insert(symbol *s) {
    size_t slot = plain_key(s->name, std::strlen(s->name)).place % kIndexSlots;
    while (g_tab.index[slot])
        slot = (slot + 1) % kIndexSlots;
    g_tab.index[slot] = s;
}

void release_blocks() {
    sysmem_freeptr(g_tab.strings);
    sysmem_freeptr(g_tab.records);
    sysmem_freeptr(g_tab.buckets);
    g_tab = Table{};
}

// Under the table mutex.
bool build_table() {
    g_tab.strings = static_cast<char *>(table_alloc(kStringBlock));
    if (!g_tab.strings) {
        debug_printf("no space for symtab");
        return false;
    }
    g_tab.records =
        static_cast<SymbolRecord *>(table_alloc(kRecordsPerBlock * sizeof(SymbolRecord)));
    if (!g_tab.records) {
        debug_printf("no space for symtab 2");
        release_blocks();
        return false;
    }
    g_tab.buckets = static_cast<SymbolRecord **>(table_alloc(kBucketRoom * sizeof(SymbolRecord *)));
    if (!g_tab.buckets) {
        debug_printf("no space for symtab 3");
        release_blocks();
        return false;
    }
    symbols_init();
    assert(ps_ == &builtin_symbols[builtin_symbol_count - 1] && *ps_->name == 0);
    g_tab.index = static_cast<symbol **>(table_alloc(kIndexSlots * sizeof(symbol *)));
    if (!g_tab.index) {
        debug_printf("no space for symtab index");
        release_blocks();
        return false;
    }
    for (size_t i = 0; i < builtin_symbol_count; i++)
        index_insert(&builtin_symbols[i]);
    return true;
}

} // namespace

bool symtab_ensure() {
    if (g_ready.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> hold(g_symtab_critical);
    if (g_ready.load(std::memory_order_relaxed))
        return true;
    if (!build_table())
        return false;
    g_ready.store(true, std::memory_order_release);
    return true;
}

symbol *builtin_symbol_find(const char *text) {
    for (size_t i = 0; i < builtin_symbol_count; i++)
        if (std::strcmp(builtin_symbols[i].name, text) == 0)
            return &builtin_symbols[i];
    return nullptr;
}

symbol *symbol_intern(const char *text, size_t len) {
    if (!g_ready.load(std::memory_order_acquire) && !symtab_ensure())
        return nullptr;
    // Filled field by field, never copied whole: a copy read back at once
    // would wait on the stores just made.
    Key k;
    char digits[3];
    if (len >= 3 && text[0] == '-' && text[1] == '-' && text[2] == '-' &&
        (len == 3 || text[3] != '-') && symbol_context_digits(digits)) {
        std::memcpy(k.prefix, digits, 3);
        k.plen = 3;
        k.body = text + 3;
        k.blen = std::min<size_t>(len - 3, SYMBOL_TEXT_MAX - 3);
    } else {
        k.prefix[0] = k.prefix[1] = k.prefix[2] = 0;
        k.plen = 0;
        k.body = text;
        k.blen = std::min<size_t>(len, SYMBOL_TEXT_MAX);
    }
    k.place = key_place(k);
    if (symbol *s = recent(k))
        return s;
    if (symbol *s = find(k)) {
        remember(k, s);
        return s;
    }
    std::lock_guard<std::mutex> hold(g_symtab_critical);
    if (symbol *s = find(k)) // made by another thread since the first look
        return s;
    return create(k);
}

uint64_t symtab_block_allocations() { return g_block_allocations.load(std::memory_order_relaxed); }

uint64_t symtab_block_bytes() { return g_block_bytes.load(std::memory_order_relaxed); }

SymtabAllocator symtab_set_allocator(SymtabAllocator alloc) {
    return g_allocator.exchange(alloc, std::memory_order_relaxed);
}

} // namespace qor

extern "C" {

symbol *gensym(const char *text) {
    if (!text) {
        error("gensym: no text");
        text = "";
    }
    // One byte past the limit is enough to know the text must be cut.
    return qor::symbol_intern(text, strnlen(text, SYMBOL_TEXT_MAX + 1));
}

symbol *lookupsym(const char *text, qlong *bucket) {
    if (!text || !qor::symtab_ensure())
        return nullptr;
    qor::Key k = qor::plain_key(text, strnlen(text, SYMBOL_TEXT_MAX + 1));
    symbol *s = qor::find(k);
    if (!s && bucket)
        *bucket = static_cast<qlong>(qor::key_hash(k) % qor::kBuckets);
    return s;
}

uint64_t rawhash(const char *text) {
    if (!text)
        return qor::hash_bytes("", 0);
    // Only an "obj:" text needs its full length; others hash their head.
    size_t len = std::strncmp(text, "obj:", 4) == 0 ? std::strlen(text)
                                                    : strnlen(text, qor::kHashedBytes + 1);
    return qor::hash_bytes(text, len);
}

void mess_init(void) {
    if (qor::symtab_ensure())
        common_symbols_init();
}

qlong symtab_total(void) {
    qlong runtime;
    {
        std::lock_guard<std::mutex> hold(qor::g_symtab_critical);
        runtime = qor::g_tab.runtime_count;
    }
    // Posted outside the mutex: a console sink may itself intern names.
    auto builtin = static_cast<long long>(qor::builtin_symbol_count);
    post("%lld static symbols", builtin);
    return builtin + runtime;
}

} // extern "C"
