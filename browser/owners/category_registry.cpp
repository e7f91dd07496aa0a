/*
** browser/owners/category_registry.cpp
** Constructors by key and owners by "<key>_<name space>". Owners are
** never freed: windows of one name space share them for the whole run.
*/
#include "browser/owners/category_registry.h"
#include "browser/owners/collection_testers.h"

#include "qor/symbol.h"

#include <cstdio>
#include <unordered_map>

namespace {

struct Registry {
    std::unordered_map<symbol *, categoryowner_constructor> makers;
    std::unordered_map<symbol *, object *> owners;
};

Registry &registry() {
    static Registry *r = new Registry; // kept until quit, as the owners are
    return *r;
}

} // namespace

extern "C" {

void categoryowner_register(symbol *key, categoryowner_constructor make) {
    if (key)
        registry().makers[key] = make;
}

object *categoryowner_lookup(symbol *key, symbol *name_space) {
    if (!key)
        return nullptr;
    if (!name_space)
        name_space = gensym("");
    categoryowner_setupcollections_once();
    Registry &r = registry();
    const auto maker = r.makers.find(key);
    if (maker == r.makers.end() || !maker->second)
        return nullptr;
    char combined[256];
    const int n = std::snprintf(combined, sizeof combined, "%s_%s", key->name, name_space->name);
    if (n < 0 || size_t(n) >= sizeof combined)
        return nullptr;
    symbol *pair = gensym(combined);
    const auto found = r.owners.find(pair);
    if (found != r.owners.end() && found->second)
        return found->second;
    object *owner = maker->second(key, name_space);
    if (owner)
        r.owners[pair] = owner;
    return owner;
}

} // extern "C"
