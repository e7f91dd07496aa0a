/*
** runtime/transport/itm_eventlist.cpp
** Event lists: named lists of permanent transport clocks kept beside the
** permanent list, one of them current, never executed; and the dump of a
** transport's lists to the console.
*/
#include "runtime/transport/itm_record.h"

#include "qor/object.h"
#include "qor/post.h"

namespace {

// The owner is tested for null and then for being good before its class name is read, since the
// name is reached through the owner.
void print_clock(itmclock *c) {
    if (!c->owner)
        post("<no owner> %.2f", c->tick);
    else if (object_isnogood(c->owner))
        post("BAD OWNER -- this is not good");
    else
        post("%s %.2f", object_classname(c->owner)->name, c->tick);
}

void print_list(linklist *list) {
    for (linklist_element *n = list ? list->l_head : nullptr; n; n = n->next)
        if (n->item)
            print_clock(static_cast<itmclock *>(n->item));
}

} // namespace

namespace qor {

// A null name means the permanent list. Null comes back when the name is unknown and create is 0,
// or when no list could be made; list_of in itm_clock.cpp relies on that to fall back on the
// permanent list.
linklist *itm_getlistforeventlist(itm *t, symbol *name, qlong create) {
    if (!name)
        return t->permanent;
    void *found = nullptr;
    if (hashtab_lookup(t->eventlists, name, &found) == QERR_NONE && found)
        return static_cast<linklist *>(found);
    if (!create)
        return nullptr;
    linklist *list = linklist_new();
    if (!list)
        return nullptr;
    linklist_flags(list, LINKLIST_REFERENCE);
    hashtab_store(t->eventlists, name, list);
    return list;
}

} // namespace qor

extern "C" {

linklist *itm_switcheventlist(itm *t, symbol *name) {
    if (!t)
        return nullptr;
    linklist *list = qor::itm_getlistforeventlist(t, name, 0);
    // An unknown name leaves no current list at all, and no seek is flagged; a null name selects
    // the permanent list.
    t->currentlist = list;
    if (list)
        t->eventlistseek = 1;
    return list;
}

// A null name returns early, so the permanent list cannot be deleted here. currentlist is moved
// off the list first, so it is not left pointing at a list that is gone.
void itm_deleteeventlist(itm *t, symbol *name) {
    linklist *list = t && name ? qor::itm_getlistforeventlist(t, name, 0) : nullptr;
    if (!list)
        return;
    if (t->currentlist == list) {
        t->currentlist = t->permanent;
        t->eventlistseek = 1;
    }
    // Must run while the elements can still be walked. With a null transport, itmclock_unset
    // returns at once instead of looking for the clock in a deleted list.
    for (linklist_element *n = list->l_head; n; n = n->next)
        if (n->item)
            static_cast<itmclock *>(n->item)->transport = nullptr;
    hashtab_chuckkey(t->eventlists, name);
    linklist_chuck(list);
}

void itm_eventlistseek(itm *t) {
    if (t)
        t->eventlistseek = 1;
}

void itm_geteventlistnames(itm *t, qlong *count, symbol ***names) {
    if (!t || !count || !names)
        return;
    hashtab_getkeys(t->eventlists, count, names);
}

void itm_dump(itm *t) {
    if (!t)
        return;
    post("%s regular list:", t->name->name);
    print_list(t->regular);
    post("%s permanent list:", t->name->name);
    print_list(t->permanent);
    post("%s current eventlist:", t->name->name);
    // With no current list, only the heading above is printed.
    print_list(t->currentlist);
}

} // extern "C"
