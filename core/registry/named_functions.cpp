/*
** core/registry/named_functions.cpp
** The table of functions offered by name.
*/
#include "core/registry/named_functions.h"

#include <map>
#include <mutex>
#include <string>

namespace qor {
namespace {

// Maps names to plain functions under one mutex, which adding, removing and looking up each hold
// while they touch the map.
struct Table {
    std::mutex lock;
    std::map<std::string, NamedFunction, std::less<>> entries;
};
Table &table() {
    // Built on the first call, so static initializers elsewhere can already add names.
    static Table t;
    return t;
}

} // namespace

void named_function_add(const char *name, NamedFunction fn) {
    if (!name)
        return;
    Table &t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    if (fn)
        t.entries[name] = fn;
    else
        t.entries.erase(std::string(name));
}

NamedFunction named_function(const char *name) {
    if (!name)
        return nullptr;
    Table &t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.entries.find(std::string_view(name));
    return it == t.entries.end() ? nullptr : it->second;
}

bool named_function_call(const char *name) {
    // The lookup releases the lock before returning, so fn may itself add, remove or look up names
    // without deadlocking.
    NamedFunction fn = named_function(name);
    if (fn)
        fn();
    return fn != nullptr;
}

} // namespace qor
