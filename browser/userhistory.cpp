/*
** browser/userhistory.cpp
** The user history in memory: a list per history class, newest first,
** one entry per name, with a use counter per class that only grows.
*/
#include "browser/userhistory.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Entry {
    symbol *text;
    symbol *kind;
    symbol *other;
    qlong date;
};

struct History {
    std::vector<Entry> entries; // newest first
    qlong counter = 0;
};

std::map<symbol *, History> *g_classes = nullptr;
std::once_flag g_once;

std::map<symbol *, History> &classes() {
    userhistory_init();
    return *g_classes;
}

} // namespace

extern "C" {

// Never freed: the history lives as long as the run.
void userhistory_init(void) {
    std::call_once(g_once, [] { g_classes = new std::map<symbol *, History>; });
}

void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *other) {
    if (!historyclass || !text || !kind)
        return;
    History &h = classes()[historyclass];
    for (auto it = h.entries.begin(); it != h.entries.end(); ++it)
        if (it->text == text) {
            h.entries.erase(it);
            break;
        }
    h.entries.insert(h.entries.begin(), Entry{text, kind, other ? other : gensym(""), ++h.counter});
}

void userhistory_search(symbol *historyclass, const char *text, qlong *count,
                        historyentry **entries) {
    if (!historyclass || !text || !count || !entries)
        return;
    auto found = classes().find(historyclass);
    if (found == classes().end())
        return;
    std::vector<const Entry *> hits;
    for (const Entry &e : found->second.entries)
        if (std::strstr(e.text->name, text))
            hits.push_back(&e);
    *count = qlong(hits.size());
    *entries = nullptr;
    if (hits.empty())
        return;
    auto *out =
        static_cast<historyentry *>(sysmem_newptrclear(qlong(hits.size() * sizeof(historyentry))));
    if (!out) {
        *count = 0;
        return;
    }
    for (size_t i = 0; i < hits.size(); i++)
        out[i] = historyentry{{}, hits[i]->text, hits[i]->kind, hits[i]->other, hits[i]->date};
    *entries = out;
}

void userhistory_clear(void) { classes().clear(); }

} // extern "C"
