/*
** patcher/windows/toolbar_items.cpp
** The patcher's changes to its window's toolbar: items it adds and items
** it leaves out, each undoing the other first; and the process-wide flag
** that keeps legacy subpatchers from showing while their text is read.
*/
#include "patcher/windows/patcher_windows.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/symbol.h"

#include <atomic>

namespace {

std::atomic<qlong> g_dontshowsubpatcher{0};

// An item the other list holds only leaves it; otherwise it joins this
// list, duplicates and all, as the document writer keeps them.
void toggle(linklist *&undo_in, linklist *&add_to, symbol *item) {
    if (!item)
        return;
    if (undo_in && linklist_objptr2index(undo_in, item) >= 0) {
        linklist_chuckobject(undo_in, item);
        return;
    }
    if (!add_to && (add_to = linklist_new()) != nullptr)
        linklist_flags(add_to, LINKLIST_REFERENCE);
    if (add_to)
        linklist_append(add_to, item);
}

void *exclude_msg(object *p, symbol *item) {
    if (jpatcher *x = qor::patcher_record(p))
        toggle(x->p_toolbaradditions, x->p_toolbarexclusions, item);
    return nullptr;
}

void *include_msg(object *p, symbol *item) {
    if (jpatcher *x = qor::patcher_record(p))
        toggle(x->p_toolbarexclusions, x->p_toolbaradditions, item);
    return nullptr;
}

void *getdontshow_msg(object *) { return reinterpret_cast<void *>(g_dontshowsubpatcher.load()); }

void *setdontshow_msg(object *, qlong value) {
    g_dontshowsubpatcher = value;
    return nullptr;
}

} // namespace

extern "C" {

qlong jpatcher_dontshowsubpatcher(void) { return g_dontshowsubpatcher; }

void jpatcher_toolbaritems_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(exclude_msg), "excludetoolbaritem", ATOM_CANT, 0);
    class_addmethod(c, as_method(include_msg), "includetoolbaritem", ATOM_CANT, 0);
    class_addmethod(c, as_method(getdontshow_msg), "getdontshowsubpatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(setdontshow_msg), "setdontshowsubpatcher", ATOM_CANT, 0);
}

} // extern "C"
