/*
** patcher/tabs/tab_record.cpp
** The tab record ("patchertabimpl", nobox): the patcher a tab shows, the
** host whose list holds it, its show-on-tab value, and the box it watches
** so that moving that box re-sorts the host's tabs.
*/
#include "patcher/tabs/patcher_tabs.h"
#include "patcher/tabs/tab_record.h"

#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/windows/patcher_windows.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace {

// Implements the record that ties a tab patcher to the host showing it. A record is made unlisted,
// and patchertabimpl_addtab then sets its host, starts watching the holding box and hands it to
// the host's sorted list. Notifications from that box lead to a re-sort, and freeing the record
// undoes both ties. The host field and the list must agree, so the functions here clear or set
// host before they call the list code. The class pointer is set once, on first use, and tab_record
// checks pointers against it.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

symbol *attribute_name(void *data) {
    auto *attr = static_cast<object *>(data);
    return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
}

void watch(patchertabimpl *x) {
    // Once attached, later calls change nothing. If no box was found or the attachment failed,
    // watched stays null and the next patchertabimpl_addtab tries again.
    if (x->watched)
        return;
    if (object *box = patchertabimpl_getbox(&x->t_ob))
        if (object_attach_byptr_register(x, box, sym("nobox")) == QERR_NONE)
            x->watched = box;
}

void make_class() {
    qorclass *c = class_new("patchertabimpl", nullptr, qor::as_method(patchertabimpl_free),
                            sizeof(patchertabimpl), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(patchertabimpl_notify), "notify", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("tabpatcher"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(patchertabimpl, tabpatcher)));
    // Read-only: the name is worked out from the window title at each read, so no stored copy can
    // go stale.
    class_addattr(c, attribute_new(sym("tabname"), sym("symbol"), ATTR_FLAG_NOSET,
                                   qor::as_method(patchertabimpl_attrget_tabname), nullptr));
    // g_class is set only after registration; while it is null, tab_record answers null and
    // patchertabimpl_new makes nothing.
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

namespace qor {

patchertabimpl *tab_record(void *x) {
    // Validity is tested before the class is read, and the class must be exactly this one.
    return g_class && x && object_isvalid(static_cast<object *>(x)) &&
                   object_class(static_cast<object *>(x)) == g_class
               ? static_cast<patchertabimpl *>(x)
               : nullptr;
}

} // namespace qor

extern "C" {

void patchertabimpl_initclass(void) { std::call_once(g_once, make_class); }

void patchertabimpl_free(object *record) {
    patchertabimpl *x = qor::tab_record(record);
    if (!x)
        return;
    // Leaving the list may also dissolve the host's root tab, when that is all that remains.
    if (x->host)
        jpatcher_removetab(x->host, record);
    if (x->watched)
        object_detach_byptr(x, x->watched);
    x->watched = nullptr;
}

qerr patchertabimpl_notify(object *record, symbol *, symbol *message, void *sender, void *data) {
    patchertabimpl *x = qor::tab_record(record);
    if (!x || !sender || sender != x->watched)
        return QERR_NONE;
    // Forgetting the box keeps patchertabimpl_free from detaching from a freed object, and lets
    // watch attach to a new box later.
    if (message == sym("free"))
        x->watched = nullptr;
    else if (message == sym("attr_modified") && attribute_name(data) == sym("patching_rect") &&
             x->host)
        jpatcher_resorttabs(x->host);
    return QERR_NONE;
}

// The window title, "unnamed" without one, and the host's own tab marked.
qerr patchertabimpl_attrget_tabname(object *record, object *, qlong *argc, atom **argv) {
    patchertabimpl *x = qor::tab_record(record);
    char alloc = 0;
    // atom_alloc provides room for one atom if the caller brought none; that memory is then the
    // caller's to free.
    if (!x || !argc || !argv || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    symbol *title = jpatcher_get_windowtitle(x->tabpatcher, nullptr);
    // A null title and an empty one are treated alike, so an untitled host's own tab reads
    // "unnamed (root)".
    std::string name = title && title->name[0] ? title->name : "unnamed";
    if (x->root)
        name += " (root)";
    atom_setsym(*argv, gensym(name.c_str()));
    return QERR_NONE;
}

object *patchertabimpl_new(object *tabpatcher, qlong value) {
    // Registers the class on first use, so callers need not have done so.
    patchertabimpl_initclass();
    if (!g_class || !jpatcher_is_patcher(tabpatcher))
        return nullptr;
    auto *x = static_cast<patchertabimpl *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->tabpatcher = tabpatcher;
    x->value = value;
    return &x->t_ob;
}

void patchertabimpl_addtab(object *record, object *host) {
    patchertabimpl *x = qor::tab_record(record);
    if (!x)
        return;
    if (x->host) {
        object *former = x->host;
        // Cleared before the list call, so the record already answers no host when the former one
        // announces its change. Adding to the same host again also takes this way: out, then back
        // in at its sorted place.
        x->host = nullptr;
        jpatcher_removetab(former, record);
    }
    if (x->value == 0 || !jpatcher_is_patcher(host))
        return;
    // Done after the value test, so a record that is not shown does not start watching a box.
    watch(x);
    // Set before the insertion, so that the record names its host by the time "tabschanged" goes
    // out.
    x->host = host;
    jpatcher_addtab(host, record);
}

void patchertabimpl_setshowontab(object *record, qlong value) {
    patchertabimpl *x = qor::tab_record(record);
    if (!x || x->value == value)
        return;
    object *host = x->host;
    // In no list, so there is nothing to move; the value waits for the next patchertabimpl_addtab.
    if (!host) {
        x->value = value;
        return;
    }
    // With host cleared here, patchertabimpl_addtab below does not remove the record a second
    // time. A change from 1 to 0 ends outside the list, since that call stops at a value of 0.
    x->host = nullptr;
    jpatcher_removetab(host, record);
    x->value = value;
    patchertabimpl_addtab(record, host);
}

object *patchertabimpl_getbox(object *record) {
    patchertabimpl *x = qor::tab_record(record);
    jpatcher *p = x ? qor::patcher_record(x->tabpatcher) : nullptr;
    if (!p)
        return nullptr;
    if (p->box)
        return p->box;
    // The owner is asked only if it has the method, as owners of other kinds may not answer it.
    if (p->p_owner && my_object_getmethod(p->p_owner, sym("parentbox")))
        return static_cast<object *>(object_method(p->p_owner, sym("parentbox")));
    return nullptr;
}

void patchertabimpl_updatename(object *record) {
    patchertabimpl *x = qor::tab_record(record);
    // A new name leaves the order alone, because tabs sort by box position, so a notice is enough
    // and no sort is needed.
    if (x && x->host)
        jpatcher_patchernotify(x->host, sym("tabschanged"));
}

object *patchertabimpl_gethost(object *record) {
    patchertabimpl *x = qor::tab_record(record);
    return x ? x->host : nullptr;
}

object *patchertabimpl_gettabpatcher(object *record) {
    patchertabimpl *x = qor::tab_record(record);
    return x ? x->tabpatcher : nullptr;
}

} // extern "C"
