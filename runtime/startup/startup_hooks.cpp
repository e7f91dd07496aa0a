/*
** runtime/startup/startup_hooks.cpp
** The table of named steps that higher folders register and the typed
** hooks they fill. Both are constant-initialised, so a folder may register
** from its load-time installer whatever the order of loading.
*/
#include "runtime/startup/startup_hooks.h"
#include "qor/post.h"

#include <cstring>

namespace qor {

namespace {

StartupFn find_quietly(const StartupTable &table, const char *name) {
    for (size_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.entries[i].name, name) == 0)
            return table.entries[i].fn;
    return nullptr;
}

void refuse(StartupTable &table, const char *name, bool duplicate) {
    if (!table.refused) {
        table.refused = name;
        table.refused_as_duplicate = duplicate;
    }
    ++table.refused_count;
}

// Registration runs while the library loads, before the console is up, so
// a refusal waits here until start-up first looks a step up.
void report_refused(StartupTable &table) {
    if (!table.refused)
        return;
    if (table.refused_as_duplicate)
        error("Qor: start-up step \"%s\" is registered twice; the later one is ignored",
              table.refused);
    else
        error("Qor: no room for start-up step \"%s\"", table.refused);
    if (table.refused_count > 1)
        error("Qor: %zu start-up steps refused in all", table.refused_count);
    table.refused = nullptr;
    table.refused_count = 0;
}

} // namespace

void startup_table_add(StartupTable &table, const StartupEntry *entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const StartupEntry &e = entries[i];
        if (!e.name || !e.fn)
            continue;
        if (find_quietly(table, e.name))
            refuse(table, e.name, true);
        else if (table.count == startup_entries_capacity)
            refuse(table, e.name, false);
        else
            table.entries[table.count++] = e;
    }
}

StartupFn startup_table_find(StartupTable &table, const char *name) {
    report_refused(table);
    return find_quietly(table, name);
}

void startup_entries_add(const StartupEntry *entries, size_t count) {
    startup_table_add(startup_entries(), entries, count);
}

StartupFn startup_entry(const char *name) { return startup_table_find(startup_entries(), name); }

void startup_run(const char *name) {
    if (auto fn = startup_entry(name))
        fn();
}

StartupTable &startup_entries() {
    static StartupTable table{};
    return table;
}

StartupHooks &startup_hooks() {
    static StartupHooks hooks{};
    return hooks;
}

} // namespace qor
