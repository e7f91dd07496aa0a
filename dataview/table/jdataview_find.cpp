/*
** dataview/table/jdataview_find.cpp
** Type-to-find over the search column, and the text of rows for copying.
**
** The find cache holds the first 31 bytes of each open row's search text,
** capitalised and sorted without regard to case; it is built on the first
** typed text and kept, whatever happens to the rows, until the empty text
** starts a new search.
*/
#include "dataview/table/jdataview_internal.h"

#include "core/utilities/c_edge.h"
#include "qor/linklist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>
#include <string>
#include <strings.h>

// One row of the find cache. The entries are allocated zeroed and at most 31 bytes are copied in,
// so text always ends in a NUL. The row reference is what a match finally selects.
struct _ncentry {
    char text[32];
    t_rowref row;
};

/* The walk over the cache: see jdataview_keynavigate. */
struct _navsearch_iter {
    // Index of the best entry so far, -1 for none.
    qlong best;
    qlong counter;
    // Matching leading bytes of the best entry; 0 when it was chosen by its initial alone, so any
    // real prefix match can still replace it.
    qlong bestlength;
    signed char initial;
    signed char previnitial;
    t_rowref bestrow;
    char typed[64];
};

void qor::jdataview_freenavcache(t_jdataview *dv) {
    if (!dv->navcache)
        return;
    // The entries are freed while the list can still reach them, and only then the list itself.
    for (qlong i = 0; i < linklist_getsize(dv->navcache); ++i)
        sysmem_freeptr(linklist_getindex(dv->navcache, i));
    linklist_chuck(dv->navcache);
    dv->navcache = nullptr;
}

namespace {

qlong before_or_tied(void *a, void *b) {
    return strcasecmp(static_cast<_ncentry *>(a)->text, static_cast<_ncentry *>(b)->text) <= 0;
}

bool build_cache(t_jdataview *dv) {
    linklist *cache = linklist_new_readonly(1);
    if (!cache)
        return false;
    // Stored before it is filled, so that after a failure the caller can free the partial cache
    // through dv.
    dv->navcache = cache;
    for (qlong i = 0; i < jdataview_numsections(dv); ++i) {
        t_jdataview_section *s = jdataview_getnthsection(dv, i);
        if (!s->open)
            continue;
        for (qlong r = 0; r < indexmap_getsize(s->rows); ++r) {
            auto *e = static_cast<_ncentry *>(sysmem_newptrclear(sizeof(_ncentry)));
            // An entry that was not appended is unknown to the list and has to be freed here.
            if (!e || linklist_append(cache, e) < 0) {
                sysmem_freeptr(e);
                return false;
            }
            char text[512];
            e->row = indexmap_datafromindex(s->rows, r);
            jdataview_getcelltext(dv, dv->searchcolumn->name, e->row, text, sizeof text);
            std::strncpy(e->text, text, sizeof e->text - 1);
            upper_string(e->text);
        }
    }
    // The walk depends on this order: equal prefixes lie together and it can stop early.
    linklist_sort(cache, before_or_tied);
    return true;
}

_ncentry *entry(linklist *cache, qlong i) {
    return static_cast<_ncentry *>(linklist_getindex(cache, i));
}

// The best entry for the typed text: the longest prefix match, else the
// first entry whose initial comes at or after the typed one.
void walk(linklist *cache, _navsearch_iter &it) {
    const qlong n = linklist_getsize(cache);
    for (it.counter = 0; it.counter < n; ++it.counter) {
        const _ncentry *e = entry(cache, it.counter);
        qlong pos = 0;
        // For "BETT" over ALPHA, BETA, BETTER, BETA scores 3 and BETTER 4, so BETTER wins. For
        // "BET" both score 3 and the earlier BETA stays, since only a longer match replaces the
        // best.
        for (; it.typed[pos] && e->text[pos] == it.typed[pos]; ++pos)
            if (pos >= it.bestlength) {
                it.best = it.counter;
                it.bestlength = pos + 1;
            }
        const bool differs = it.typed[pos] != 0;
        // A shorter match than the best means the run of matching entries is over.
        if (differs && pos < it.bestlength && it.best >= 0 && it.best != it.counter)
            break;
        const auto initial = static_cast<signed char>(e->text[0]);
        // With ALPHA and DELTA, typing "C" finds no prefix, but C lies between the two initials,
        // so DELTA is taken.
        if (it.best < 0 && it.counter > 0 && initial >= it.initial &&
            it.previnitial <= it.initial) {
            it.best = it.counter;
            it.bestlength = 0;
        }
        it.previnitial = initial;
    }
    // Covers text beyond either end: "Z" over ALPHA and DELTA gives DELTA, and "1" gives ALPHA.
    if (it.best < 0 && n > 0) {
        if (it.initial <= static_cast<signed char>(entry(cache, 0)->text[0]))
            it.best = 0;
        else if (it.initial >= static_cast<signed char>(entry(cache, n - 1)->text[0]))
            it.best = n - 1;
    }
    it.bestrow = it.best >= 0 ? entry(cache, it.best)->row : nullptr;
}

} // namespace

extern "C" {

// typed is the whole text so far, not the last key. The result is always 0; the effect is the
// selection.
qlong jdataview_keynavigate(t_jdataview *dv, const char *typed) {
    if (!dv || !dv->searchcolumn || !typed)
        return 0;
    if (!*typed) {
        qor::jdataview_freenavcache(dv);
        return 0;
    }
    if (!dv->navcache && !build_cache(dv)) {
        // A partial cache left in place would pass for a complete one on the next call.
        qor::jdataview_freenavcache(dv);
        return 0;
    }
    _navsearch_iter it = {};
    it.best = -1;
    std::strncpy(it.typed, typed, sizeof it.typed - 1);
    upper_string(it.typed);
    it.initial = static_cast<signed char>(it.typed[0]);
    walk(dv->navcache, it);
    if (!it.bestrow)
        return 0;
    t_jdataview_section *section = nullptr;
    jdataview_row2id(dv, it.bestrow, &section);
    // Each component scrolls to the cell before the selection is made once through the model.
    qor::jdataview_eachcomponent(dv, [&](qor::DataViewTarget *c) {
        c->forceCellVisible(dv->searchcolumn, section, it.bestrow);
    });
    jdataview_selectcell(dv, dv->searchcolumn->name, it.bestrow);
    return 0;
}

// Empty cells add neither text nor separator: "A", "", "C" with a comma give "A,C" and a return.
// Rows without text add no line.
void jdataview_gettextinrows(t_jdataview *dv, t_rowref *rows, const char *separator, char **text) {
    if (!dv || !rows || !text)
        return;
    if (!separator)
        separator = "";
    std::string out;
    // Growing the string can throw, and edge turns that into false instead of letting it leave a C
    // function.
    const bool done = qor::edge([&] {
        for (t_rowref *r = rows; *r; ++r) {
            bool any = false;
            for (qlong n = 0; n < jdataview_getnumcolumns(dv); ++n) {
                t_jcolumn *c = jdataview_getnthcolumn(dv, n);
                char cell[512];
                if (!c || jdataview_getcelltext(dv, c->name, *r, cell, sizeof cell) != 0 || !*cell)
                    continue;
                if (any)
                    out += separator;
                out += cell;
                any = true;
            }
            if (any)
                out += '\r';
        }
    });
    // *text is written only on success, so the caller sets it beforehand and then owns the sysmem
    // block.
    if (!done || out.empty())
        return;
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<qlong>(out.size() + 1)));
    if (!copy)
        return;
    std::memcpy(copy, out.c_str(), out.size() + 1);
    *text = copy;
}

} // extern "C"
