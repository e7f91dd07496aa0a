/*
** files/json/json_reader_prescan.cpp
** The hash-table size of a dictionary about to be read from a large text:
** its keys are counted ahead so that a dictionary of thousands of entries
** starts with a table that fits them instead of the default.
** Every dictionary's count would read its whole extent again, once per
** level of nesting; instead, the first dictionary of a parse has the rest
** of the text counted in one pass, for every brace at once, and the ones
** after it look their answer up.
*/
#include "files/json/json_reader_record.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor {
namespace {

constexpr qlong kPrescanFrom = 250000; // smaller texts keep the default size
constexpr qlong kDeepNesting = 10;

qlong size_for(qlong keys) {
    if (keys >= 50000)
        return 1997;
    if (keys >= 10000)
        return 557;
    if (keys >= 500)
        return 113;
    return 0;
}

// One opening brace of the text: the keys of its own level, the number of
// braces open with it (itself included) and the most open at once inside it.
struct BraceCount {
    qlong pos;
    qlong keys;
    qlong level;
    qlong deepest;
};

struct Prescan {
    const char *text;
    qlong length;
    qlong from;                     // braces before it were not counted
    std::vector<BraceCount> braces; // in the order of the text
    size_t cursor = 0;              // where the last look-up ended
};

// The count of a single dictionary, as the prescan is written down:
// quotes are not honoured, since the count is a size hint, never a result.
qlong scan_one(jsonreader *r) {
    const char *t = r->r_text;
    qlong n = r->r_length;
    qlong pos = r->r_pos;
    while (pos < n && t[pos] != '{')
        pos++;
    if (pos >= n)
        return 0;
    qlong depth = 1;
    qlong keys = 0;
    for (pos++; pos < n && depth > 0; pos++) {
        char c = t[pos];
        if (c == '{') {
            if (++depth > kDeepNesting)
                r->r_deep = 1;
        } else if (c == '}') {
            depth--;
        } else if (c == ':' && depth == 1) {
            keys++;
        }
    }
    return size_for(keys);
}

class Counter {
public:
    explicit Counter(std::vector<BraceCount> &b) : braces(b) {}
    void take(qlong pos, char c) {
        if (c == '{') {
            open.push_back(braces.size());
            qlong level = static_cast<qlong>(open.size());
            braces.push_back({pos, 0, level, level});
        } else if (c == '}') {
            close();
        } else if (!open.empty()) {
            braces[open.back()].keys++;
        }
    }
    // Braces never closed count to the end of the text, as a scan of
    // their own would.
    void finish() {
        while (!open.empty())
            close();
    }

private:
    void close() {
        if (open.empty())
            return;
        qlong deepest = braces[open.back()].deepest;
        open.pop_back();
        if (!open.empty()) {
            BraceCount &outer = braces[open.back()];
            outer.deepest = std::max(outer.deepest, deepest);
        }
    }
    std::vector<BraceCount> &braces;
    std::vector<size_t> open;
};

bool wanted(char c) { return c == '{' || c == '}' || c == ':'; }

void count_all(const char *t, qlong from, qlong n, Counter &counter) {
    qlong pos = from;
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'), colon = _mm_set1_epi8(':');
    for (; pos + 16 <= n; pos += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + pos));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                                   _mm_cmpeq_epi8(v, colon));
        for (unsigned mask = unsigned(_mm_movemask_epi8(hit)); mask; mask &= mask - 1) {
            qlong at = pos + __builtin_ctz(mask);
            counter.take(at, t[at]);
        }
    }
#endif
    for (; pos < n; pos++)
        if (wanted(t[pos]))
            counter.take(pos, t[pos]);
    counter.finish();
}

// Null when there is no memory for the counts: each dictionary then
// counts its own.
Prescan *prescan_make(jsonreader *r) {
    try {
        auto *p = new Prescan{r->r_text, r->r_length, r->r_pos, {}};
        Counter counter(p->braces);
        try {
            count_all(r->r_text, r->r_pos, r->r_length, counter);
        } catch (...) {
            delete p;
            throw;
        }
        return p;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

Prescan *prescan_of(jsonreader *r) {
    auto *p = static_cast<Prescan *>(r->r_prescan);
    if (p && p->text == r->r_text && p->length == r->r_length && p->from <= r->r_pos)
        return p;
    if (p)
        return nullptr; // a parse always starts without counts; this is not one
    p = prescan_make(r);
    r->r_prescan = p;
    return p;
}

} // namespace

qlong jsonreader_hashsize(jsonreader *r) {
    if (r->r_length < kPrescanFrom || r->r_deep)
        return 0;
    Prescan *p = prescan_of(r);
    if (!p)
        return scan_one(r);
    // Dictionaries open in the order of the text, so each look-up starts
    // where the last one ended; a search only when the reader went back.
    auto by_pos = [](const BraceCount &b, qlong pos) { return b.pos < pos; };
    auto at = p->braces.begin() + static_cast<std::ptrdiff_t>(p->cursor);
    if (at != p->braces.begin() && std::prev(at)->pos >= r->r_pos)
        at = std::lower_bound(p->braces.begin(), at, r->r_pos, by_pos);
    while (at != p->braces.end() && at->pos < r->r_pos)
        ++at;
    p->cursor = static_cast<size_t>(at - p->braces.begin());
    if (at == p->braces.end())
        return 0;
    if (at->deepest - at->level + 1 > kDeepNesting)
        r->r_deep = 1;
    return size_for(at->keys);
}

void jsonreader_prescan_free(jsonreader *r) {
    delete static_cast<Prescan *>(r->r_prescan);
    r->r_prescan = nullptr;
}

} // namespace qor
