/*
** patcher/tabs/tab_list.cpp
** The tabs a host patcher shows: a list kept in the order of the holding
** boxes on the canvas (left to right, then top to bottom) with the host's
** own root tab first, made with the first tab and dissolved with the last;
** and the patcher's "showontab" and "showrootpatcherontab" behind it.
*/
#include "patcher/tabs/patcher_tabs.h"
#include "patcher/tabs/tab_record.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/attrprops.h"
#include "qor/geometry.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

namespace {

// Keeps a host patcher's tabs as a linked list of tab records in p_extra->tabs, ordered by the
// canvas position of the box behind a record. The first record added creates the list and, when
// showrootpatcherontab is set, the host's root tab; removing records can dissolve both. The
// "showontab" setter goes through the patchertabimpl functions, which keep a record's host field
// in step with the list and call back into jpatcher_addtab and jpatcher_removetab. Changes to the
// list reach the host's listeners as "tabschanged".
symbol *sym(const char *text) { return gensym(text); }

void announce(object *host) { jpatcher_patchernotify(host, sym("tabschanged")); }

linklist *tabs_of(object *host) {
    jpatcher *x = qor::patcher_record(host);
    return x && x->p_extra ? x->p_extra->tabs : nullptr;
}

// The root tab sorts as a tab without a box, whatever holds its host.
bool box_position(void *record, qrect *r) {
    patchertabimpl *x = qor::tab_record(record);
    object *box = x && !x->root ? patchertabimpl_getbox(&x->t_ob) : nullptr;
    return box && object_attr_get_rect(box, sym("patching_rect"), r) == QERR_NONE;
}

// Frees the list and the root tab once only the root tab is left in it.
void dissolve_if_only_root(jpatcher *x) {
    linklist *list = x->p_extra->tabs;
    if (!list || linklist_getsize(list) != 1 || linklist_getindex(list, 0) != x->p_extra->roottab)
        return;
    object *root = x->p_extra->roottab;
    // Cleared before the free below, so that patchertabimpl_free finds no host and does not come
    // back into jpatcher_removetab.
    if (patchertabimpl *r = qor::tab_record(root))
        r->host = nullptr;
    x->p_extra->roottab = nullptr;
    x->p_extra->tabs = nullptr;
    // The list merely refers to its records, so the root tab needs a free of its own.
    object_free(list);
    object_free(root);
}

} // namespace

extern "C" {

qlong jpatcher_addtab_cmpfun(void *a, void *b) {
    qrect ra{}, rb{};
    bool boxa = box_position(a, &ra), boxb = box_position(b, &rb);
    if (!boxa)
        return 1;
    if (!boxb)
        return 0;
    // A box at (10, 80) stands before one at (20, 5) because x decides; (10, 5) stands before (10,
    // 80) because y breaks the tie. Equal positions give 0 both ways.
    return ra.x < rb.x || (ra.x == rb.x && ra.y < rb.y) ? 1 : 0;
}

void jpatcher_addtab(object *host, object *record) {
    jpatcher *x = qor::patcher_record(host);
    if (!x || !qor::tab_record(record))
        return;
    if (!x->p_extra->tabs) {
        if (!(x->p_extra->tabs = linklist_new()))
            return;
        linklist_flags(x->p_extra->tabs, LINKLIST_REFERENCE);
        // Needs the list stored already: without one it returns before making the root tab. With
        // the flag set it re-enters jpatcher_addtab for the root tab, which then finds the list
        // and goes straight to the insertion.
        jpatcher_set_showrootpatcherontab(host, x->showrootpatcherontab);
        object_attr_setdisabled(host, sym("showontab"), 1);
    }
    // A record already in the list is not inserted again, though the notice still goes out.
    if (linklist_objptr2index(x->p_extra->tabs, record) < 0)
        linklist_insert_sorted(x->p_extra->tabs, record, jpatcher_addtab_cmpfun);
    announce(host);
}

void jpatcher_removetab(object *host, object *record) {
    jpatcher *x = qor::patcher_record(host);
    if (!x)
        return;
    if (x->p_extra->tabs) {
        // Takes the record out without freeing it, so a caller can add it to another host
        // afterwards.
        linklist_chuckobject(x->p_extra->tabs, record);
        dissolve_if_only_root(x);
    }
    announce(host);
}

void jpatcher_resorttabs(object *host) {
    linklist *list = tabs_of(host);
    // A move that keeps the order stays silent: with boxes at x 10 and 50, moving the first to 30
    // changes nothing, while moving it to 80 sorts and announces.
    if (!list || linklist_issorted(list, jpatcher_addtab_cmpfun))
        return;
    linklist_sort(list, jpatcher_addtab_cmpfun);
    announce(host);
}

qlong jpatcher_matchtabname(object *record, symbol *name) {
    object *p = patchertabimpl_gettabpatcher(record);
    // Symbols are unique per text, so comparing pointers compares names. The title is matched, not
    // "tabname", so the " (root)" ending plays no part.
    return p && name && jpatcher_get_title(p) == name ? 1 : 0;
}

linklist *jpatcher_gettabs(object *host) { return tabs_of(host); }

object *jpatcher_gettabpatcherbyname(object *host, symbol *name) {
    linklist *list = tabs_of(host);
    // With duplicate titles the one earliest in tab order wins.
    for (linklist_element *e = list ? list->l_head : nullptr; e; e = e->next)
        if (jpatcher_matchtabname(static_cast<object *>(e->item), name))
            return patchertabimpl_gettabpatcher(static_cast<object *>(e->item));
    return nullptr;
}

object *jpatcher_gettabpatcherbyindex(object *host, qlong index) {
    linklist *list = tabs_of(host);
    if (!list || index < 0 || index >= linklist_getsize(list))
        return nullptr;
    return patchertabimpl_gettabpatcher(static_cast<object *>(linklist_getindex(list, index)));
}

void jpatcher_set_showrootpatcherontab(object *p, char flag) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    // Stored even when the host shows no tabs yet; jpatcher_addtab applies it when it makes the
    // list.
    x->showrootpatcherontab = flag;
    if (!x->p_extra->tabs)
        return;
    if (!x->p_extra->roottab) {
        if (!flag || !(x->p_extra->roottab = patchertabimpl_new(p, 0)))
            return;
        // Marked before it is added, because box_position reads this to sort it as a tab without a
        // box.
        qor::tab_record(x->p_extra->roottab)->root = true;
    }
    object *root = x->p_extra->roottab;
    // The value comes first, since patchertabimpl_addtab turns away a record whose value is 0. For
    // a shown root tab, a flag of 0 takes it out of the list right here; the record stays in
    // roottab for a later call.
    patchertabimpl_setshowontab(root, flag ? 1 : 0);
    patchertabimpl_addtab(root, p);
}

qlong jpatcher_getshowontab(object *p) {
    jpatcher *x = qor::patcher_record(p);
    patchertabimpl *r = x ? qor::tab_record(x->p_tab) : nullptr;
    return r ? r->value : 0;
}

// A patcher neither in a box nor owned has nowhere to show its tab: the
// record is made and kept for when it is.
qerr jpatcher_setshowontab(object *p, qlong mode) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return QERR_GENERIC;
    object *target = nullptr;
    if (x->box || x->p_owner)
        target = mode == 2 ? jpatcher_get_toppatcher(p) : jpatcher_getparentpatcher(p);
    // Going from 1 to 2 in a nested patcher, this puts the record back in its old host with the
    // new value, and patchertabimpl_addtab below then moves it to the top-level patcher. With mode
    // 0 it leaves its host here and the later call adds nothing.
    if (x->p_tab)
        patchertabimpl_setshowontab(x->p_tab, mode);
    else if (!(x->p_tab = patchertabimpl_new(p, mode)))
        return QERR_OUTOFMEM;
    // A patcher is not made a tab of itself here; that is the root tab's role.
    if (target && target != p)
        patchertabimpl_addtab(x->p_tab, target);
    return QERR_NONE;
}

void jpatcher_tabs_imbedded(object *p) {
    jpatcher *x = qor::patcher_record(p);
    // Does nothing for a patcher whose "showontab" was never set, as it has no record.
    object *parent = x && x->p_tab ? jpatcher_getparentpatcher(p) : nullptr;
    if (parent)
        patchertabimpl_addtab(x->p_tab, parent);
}

void jpatcher_tabs_free(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return;
    if (linklist *list = x->p_extra->tabs) {
        // Unhooked first, and the records' host fields are cleared below, so a record freed later
        // does not reach for a host that is gone.
        x->p_extra->tabs = nullptr;
        for (linklist_element *e = list->l_head; e; e = e->next)
            if (patchertabimpl *r = qor::tab_record(e->item))
                r->host = nullptr;
        object_free(list);
    }
    if (object *root = x->p_extra->roottab) {
        x->p_extra->roottab = nullptr;
        object_free(root);
    }
}

} // extern "C"
