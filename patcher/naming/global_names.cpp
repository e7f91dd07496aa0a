/*
** patcher/naming/global_names.cpp
** Global patcher names: one process-wide table from name to patcher,
** registered as "__pattr_marker_tab" so that name paths and other
** subsystems find it; a name asked for twice is made unique.
*/
#include "patcher/naming/patcher_naming.h"

#include "core/classes/class_record.h"

#include "patcher/naming/naming_internal.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/hashtab.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps one table in which a name leads to one patcher, while the patcher's record remembers the
// name it holds. Setting a name finds a free form, drops the old entry and then stores the new
// one, so table and record change together. The table must be made before a name can be set; until
// then lookups find nothing and setting fails.
hashtab *g_globalnames = nullptr;

// The table holds patchers by reference: it goes at quit, they do not.
void free_table(void *) {
    if (!g_globalnames)
        return;
    hashtab *table = g_globalnames;
    // Cleared before the table is taken down, so a lookup made meanwhile finds no table.
    g_globalnames = nullptr;
    object_unregister(table);
    hashtab_chuck(table);
}

object *holder(symbol *name) {
    void *held = nullptr;
    if (!g_globalnames || hashtab_lookup(g_globalnames, name, &held) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(held);
}

} // namespace

namespace qor {

void patcher_globalnames_init() {
    if (g_globalnames)
        return;
    g_globalnames = hashtab_new(0);
    if (!g_globalnames)
        return;
    hashtab_flags(g_globalnames, HASHTAB_REFERENCE);
    // Registration may hand back a different pointer, and that one is kept, so later lookups use
    // the registered table.
    if (void *registered =
            object_register(gensym("nobox"), gensym("__pattr_marker_tab"), g_globalnames))
        g_globalnames = static_cast<hashtab *>(registered);
    quittask_install(free_table, nullptr);
}

} // namespace qor

extern "C" {

hashtab *jpatcher_globalnametable(void) { return g_globalnames; }

symbol *jpatcher_uniqueglobalpatchername(object *p, symbol *name) {
    if (!name || std::strlen(name->name) > JPATCHER_NAME_MAX)
        return nullptr;
    object *owner = holder(name);
    // A name the patcher already holds counts as free for it. If p holds "a[1]" and asks for "a",
    // which another patcher holds, it gets "a[1]" again.
    if (!owner || owner == p)
        return name;
    char text[JPATCHER_NAME_MAX + 1];
    for (qlong n = 1;; n++) {
        int len = std::snprintf(text, sizeof text, "%s[%lld]", name->name, static_cast<long long>(n));
        if (len < 0 || len > JPATCHER_NAME_MAX)
            return nullptr;
        symbol *candidate = gensym(text);
        owner = holder(candidate);
        if (!owner || owner == p)
            return candidate;
    }
}

qerr jpatcher_setglobalpatchername(object *p, symbol *name) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !g_globalnames)
        return QERR_GENERIC;
    symbol *unique = nullptr;
    if (name && name->name[0]) {
        // Worked out before the old name is dropped, so a name that is too long fails and leaves
        // the old one in place. A null or empty name skips this and just clears.
        unique = jpatcher_uniqueglobalpatchername(p, name);
        if (!unique)
            return QERR_GENERIC;
    }
    jpatcher_dropglobalpatchername(p);
    if (unique) {
        hashtab_storeflags(g_globalnames, unique, p, HASHTAB_REFERENCE);
        x->globalpatchername = unique;
    }
    return QERR_NONE;
}

void jpatcher_dropglobalpatchername(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    symbol *current = x->globalpatchername;
    // The entry is removed only if it still leads to this patcher, so another patcher's entry
    // under the same name stays. Without a table holder gives null, and the removal is not
    // reached.
    if (current && current->name[0] && holder(current) == p)
        hashtab_chuckkey(g_globalnames, current);
    x->globalpatchername = gensym("");
}

} // extern "C"
