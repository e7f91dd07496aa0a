/*
** patcher/naming/box_names.cpp
** Scripting names of boxes: the unique form of a name, the box that holds
** one, the list of all of them, and the named-box listeners that follow
** names as boxes take and drop them.
*/
#include "patcher/naming/patcher_naming.h"

#include "core/classes/class_record.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Answers questions about box names from the patcher's name table and passes name changes on to
// the listeners kept in its extra record. A name whose entry is null counts as free. The calls
// that tell listeners work on a copy of their list and do not touch the table, so storing or
// dropping the name there is a separate step for the caller.
bool taken(jpatcher *x, symbol *name) {
    void *held = nullptr;
    return x->p_varnames && hashtab_lookup(x->p_varnames, name, &held) == QERR_NONE && held;
}

// The listeners as they stand: one may leave the list while it is told.
std::vector<object *> listeners(jpatcher *x) {
    return x->p_extra ? x->p_extra->pvars : std::vector<object *>{};
}

} // namespace

extern "C" {

// Gives the name itself when free, else the first free numbered form: with "osc" and "osc[1]"
// taken, the answer is "osc[2]". Nothing is reserved, so a second call before the name is stored
// gives the same answer.
symbol *jpatcher_uniqueboxname(object *p, symbol *name) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !name || std::strlen(name->name) > JPATCHER_NAME_MAX)
        return nullptr;
    if (!taken(x, name))
        return name;
    char text[JPATCHER_NAME_MAX + 1];
    for (qlong n = 1;; n++) {
        int len = std::snprintf(text, sizeof text, "%s[%lld]", name->name, static_cast<long long>(n));
        // snprintf reports the length the full text needs, so a numbered form that would be cut
        // ends in null instead of a shortened name.
        if (len < 0 || len > JPATCHER_NAME_MAX)
            return nullptr;
        symbol *candidate = gensym(text);
        if (!taken(x, candidate))
            return candidate;
    }
}

object *jpatcher_getnamedbox(object *p, symbol *name) {
    jpatcher *x = qor::patcher_record(p);
    void *held = nullptr;
    if (!x || !name || !x->p_varnames || hashtab_lookup(x->p_varnames, name, &held) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(held);
}

qerr jpatcher_getboxnames(object *p, qlong *count, symbol ***names) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !count || !names)
        return QERR_GENERIC;
    *count = 0;
    *names = nullptr;
    // A patcher without a table succeeds with a count of zero and a null list.
    if (!x->p_varnames)
        return QERR_NONE;
    return hashtab_getkeys(x->p_varnames, count, names);
}

// Listeners connect first; the patcher's own notification follows even when the hook is unset or
// there are no listeners.
void jpatcher_varname_set(object *p, symbol *name) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !name)
        return;
    if (auto connect = qor::patchers_hooks().pvar_connectsym)
        for (object *listener : listeners(x))
            connect(listener, name);
    object_notify(p, gensym("varname_set"), name);
}

void jpatcher_varname_unset(object *p, symbol *name) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !name)
        return;
    if (auto disconnect = qor::patchers_hooks().pvar_disconnectsym)
        for (object *listener : listeners(x))
            disconnect(listener, name);
}

void jpatcher_addpvar(object *p, object *listener) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra || !listener)
        return;
    auto &list = x->p_extra->pvars;
    // A listener already in the list is not added again, so it is told once for each name.
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void jpatcher_deletepvar(object *p, object *listener) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->p_extra)
        std::erase(x->p_extra->pvars, listener);
}

} // extern "C"
