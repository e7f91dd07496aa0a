/*
** browser/history/objectcollection.cpp
** Object collections in memory: a table from "namespace|boxclass" to
** named lists of texts.
*/
#include "browser/history/objectcollection.h"

#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kRecentMax = 20;
constexpr int kKeyMax = 255;

using Lists = std::map<symbol *, std::vector<symbol *>>;
std::map<symbol *, Lists> *g_collections = nullptr;
std::once_flag g_once;

std::map<symbol *, Lists> &collections() {
    std::call_once(g_once, [] { g_collections = new std::map<symbol *, Lists>; });
    return *g_collections;
}

// Null when the key would be cut: a cut key could name another collection.
symbol *collection_key(symbol *name_space, symbol *boxclass) {
    char key[kKeyMax + 1];
    const int n = std::snprintf(key, sizeof key, "%s|%s", name_space->name, boxclass->name);
    return n < 0 || n > kKeyMax ? nullptr : gensym(key);
}

} // namespace

extern "C" {

void objectcollection_addtext(symbol *name_space, symbol *boxclass, symbol *list,
                              const char *text) {
    if (!name_space || !boxclass || !list || !text || !text[0])
        return;
    symbol *key = collection_key(name_space, boxclass);
    if (!key)
        return;
    std::vector<symbol *> &texts = collections()[key][list];
    symbol *s = gensym(text);
    texts.erase(std::remove(texts.begin(), texts.end(), s), texts.end());
    texts.insert(texts.begin(), s);
    if (list == gensym("recent") && texts.size() > kRecentMax)
        texts.resize(kRecentMax);
}

qlong objectcollection_gettexts(symbol *name_space, symbol *boxclass, symbol *list, symbol **out,
                                qlong max) {
    if (!name_space || !boxclass || !list)
        return 0;
    symbol *key = collection_key(name_space, boxclass);
    auto c = key ? collections().find(key) : collections().end();
    if (c == collections().end())
        return 0;
    auto l = c->second.find(list);
    if (l == c->second.end())
        return 0;
    for (qlong i = 0; out && i < max && i < qlong(l->second.size()); i++)
        out[i] = l->second[size_t(i)];
    return qlong(l->second.size());
}

void objectcollection_clear(void) { collections().clear(); }

} // extern "C"
