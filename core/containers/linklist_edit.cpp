/*
** core/containers/linklist_edit.cpp — changing a linked list: adding, inserting,
** moving and replacing items, flags, and removing elements by index, item
** or element. Elements are allocated before the lock is taken, and freed
** items are let go after it is released.
*/
#include "core/containers/linklist_internal.h"

#include "qor/sysmem.h"

using namespace qor;

namespace {

// The first element holding the item, searched from the head.
linklist_element *ll_first(linklist *x, void *item, qlong *index) {
    // The index is written only on a match, so the caller's variable is left alone when nothing is
    // found. With items A, B, A, a search for A stops at index 0 and does not reach the second
    // one.
    qlong i = 0;
    for (linklist_element *e = x->l_head; e; e = e->next, i++) {
        if (e->item == item) {
            *index = i;
            return e;
        }
    }
    return nullptr;
}

// Removes the element holding the item; 0, or -1 when none does.
qerr ll_remove_item(linklist *x, void *item, bool keep) {
    // A null item is refused because elements emptied for the sweep hold null, and the search
    // would match one of those.
    if (!x || !item)
        return QERR_GENERIC;
    ListLock held = ll_wrlock(x);
    qlong index;
    linklist_element *e = ll_first(x, item, &index);
    void *gone = nullptr;
    ItemFate fate = ItemFate::keep;
    if (e) {
        // The mark has to be on the element before ll_release runs, since that call takes the item
        // out and settles its fate in one go.
        if (keep)
            e->flags |= LINKLIST_REFERENCE;
        ll_release(x, e, &gone, &fate);
    }
    ll_unlock(held);
    ll_let_go(gone, fate);
    // The element may be freed by now, so the pointer is only compared with null. An element that
    // was merely emptied for the sweep also counts as success.
    return e ? 0 : -1;
}

// Answers the index only when the element was really unlinked. If a walk forces it to stay,
// emptied and marked, the item is gone from the list but the result is -1, as for an index out of
// range.
qlong ll_remove_index(linklist *x, qlong index, bool keep) {
    if (!x)
        return -1;
    ListLock held = ll_wrlock(x);
    linklist_element *e = ll_at(x, index);
    void *gone = nullptr;
    ItemFate fate = ItemFate::keep;
    qlong result = -1;
    if (e) {
        if (keep)
            e->flags |= LINKLIST_REFERENCE;
        if (ll_release(x, e, &gone, &fate))
            result = index;
    }
    ll_unlock(held);
    ll_let_go(gone, fate);
    return result;
}

qlong ll_remove_element(linklist *x, linklist_element *e, bool keep) {
    if (!x || !e)
        return -1;
    ListLock held = ll_wrlock(x);
    // With the item cleared first, ll_release finds nothing to hand back and the item stays with
    // the caller.
    if (keep)
        e->item = nullptr;
    void *gone = nullptr;
    ItemFate fate = ItemFate::keep;
    // The count is read after the release and still under the lock: removing one of five elements
    // gives 4, and removing the last one gives 0.
    qlong result = ll_release(x, e, &gone, &fate) ? x->l_count : -1;
    ll_unlock(held);
    ll_let_go(gone, fate);
    return result;
}

// Links a new element beside the one holding ref. The new item is not compared with those already
// there, so duplicates are possible.
linklist_element *ll_insert_near(linklist *x, void *item, void *ref, bool after) {
    if (!x || !ref)
        return nullptr;
    linklist_element *e = ll_newelement(item);
    if (!e)
        return nullptr;
    ListLock held = ll_wrlock(x);
    linklist_element *at = ll_find(x, ref);
    if (at) {
        if (after)
            ll_link_after(x, e, at);
        else
            ll_link_before(x, e, at);
    }
    ll_unlock(held);
    // Without a reference the new element was not linked, so no walk can know it and it is freed
    // directly, without ll_forget.
    if (!at) {
        sysmem_freeptr(e);
        return nullptr;
    }
    return e;
}

// The element itself is relinked, so pointers to it stay good and no memory is needed. Both ends
// are looked up before the unlink, which leaves the list in its old order when either is missing.
linklist_element *ll_move_near(linklist *x, void *item, void *ref, bool after) {
    if (!x || item == ref)
        return nullptr;
    ListLock held = ll_wrlock(x);
    linklist_element *e = ll_find(x, item);
    linklist_element *at = ll_find(x, ref);
    if (e && at) {
        ll_unlink(x, e);
        if (after)
            ll_link_after(x, e, at);
        else
            ll_link_before(x, e, at);
    } else {
        e = nullptr;
    }
    ll_unlock(held);
    return e;
}

} // namespace

qerr qor::ll_chuck_from_ends(linklist *x, void *item) {
    if (!x || !item)
        return QERR_GENERIC;
    ListLock held = ll_wrlock(x);
    // A match at the head keeps the backward loop from starting. With A, B, C, D, taking A looks
    // at one element and taking D at two.
    linklist_element *e = x->l_head && x->l_head->item == item ? x->l_head : nullptr;
    for (linklist_element *back = x->l_tail; !e && back; back = back->prev)
        if (back->item == item)
            e = back;
    void *gone = nullptr;
    ItemFate fate = ItemFate::keep;
    if (e) {
        e->flags |= LINKLIST_REFERENCE;
        ll_release(x, e, &gone, &fate);
    }
    ll_unlock(held);
    ll_let_go(gone, fate);
    return e ? 0 : -1;
}

namespace qor {

linklist_element *ll_insert_element(linklist *x, void *item, linklist_element *ref) {
    linklist_element *e = ll_newelement(item);
    if (!e)
        return nullptr;
    ListLock held = ll_wrlock(x);
    ll_link_after(x, e, ref);
    ll_unlock(held);
    return e;
}

void ll_move_element(linklist *x, linklist_element *e, linklist_element *ref, bool after) {
    // Unlinking would take the reference out as well, leaving no place in the list to link next
    // to.
    if (e == ref)
        return;
    ListLock held = ll_wrlock(x);
    ll_unlink(x, e);
    if (after)
        ll_link_after(x, e, ref);
    else
        ll_link_before(x, e, ref);
    ll_unlock(held);
}

} // namespace qor

extern "C" {

// Takes no lock and does not count an edit through ll_wrlock, so the caller must already keep
// other threads off the list.
qlong linklist_append_nolock(linklist *x, void *item) {
    if (!x)
        return -1;
    linklist_element *e = ll_newelement(item);
    if (!e)
        return -1;
    ll_link_before(x, e, nullptr);
    return x->l_count;
}

qlong linklist_append(linklist *x, void *item) {
    if (!x)
        return -1;
    linklist_element *e = ll_newelement(item);
    if (!e)
        return -1;
    ListLock held = ll_wrlock(x);
    ll_link_before(x, e, nullptr);
    qlong count = x->l_count;
    ll_unlock(held);
    return count;
}

qlong linklist_append_unique(linklist *x, void *item) {
    if (!x)
        return -1;
    linklist_element *e = ll_newelement(item);
    if (!e)
        return -1;
    ListLock held = ll_wrlock(x);
    // A null item is not looked up, so it is appended each time. The spare element of a duplicate
    // is freed after unlocking, and the count returned is then unchanged: 3 stays 3, where a new
    // item gives 4.
    bool present = item && ll_find(x, item);
    if (!present)
        ll_link_before(x, e, nullptr);
    qlong count = x->l_count;
    ll_unlock(held);
    if (present)
        sysmem_freeptr(e);
    return count;
}

qlong linklist_insertindex(linklist *x, void *item, qlong index) {
    if (!x)
        return -1;
    linklist_element *e = ll_newelement(item);
    if (!e)
        return -1;
    ListLock held = ll_wrlock(x);
    if (index < 0)
        index = 0;
    // In a list of three, index 7 becomes 3, where ll_at finds no element, and the null reference
    // appends. Index -2 becomes 0 and goes before the head. The clamped index is what the caller
    // gets back.
    if (index >= x->l_count)
        index = x->l_count;
    ll_link_before(x, e, ll_at(x, index));
    ll_unlock(held);
    return index;
}

qlong linklist_insert_sorted(linklist *x, void *item, linklist_cmp cmp) {
    if (!x || !cmp)
        return -1;
    linklist_element *e = ll_newelement(item);
    if (!e)
        return -1;
    ListLock held = ll_wrlock(x);
    qlong index = 0;
    linklist_element *at = x->l_head;
    // The list must already be in cmp's order. With a less-than cmp, putting 5 into 2, 5, 8 stops
    // at 8 and returns 2, behind the equal item. Emptied elements are not compared but still count
    // towards the index.
    for (; at; at = at->next, index++)
        if (at->item && cmp(item, at->item))
            break;
    ll_link_before(x, e, at);
    ll_unlock(held);
    return index;
}

linklist_element *linklist_insertafterobjptr(linklist *x, void *item, void *ref) {
    return ll_insert_near(x, item, ref, true);
}

linklist_element *linklist_insertbeforeobjptr(linklist *x, void *item, void *ref) {
    return ll_insert_near(x, item, ref, false);
}

linklist_element *linklist_moveafterobjptr(linklist *x, void *item, void *ref) {
    return ll_move_near(x, item, ref, true);
}

linklist_element *linklist_movebeforeobjptr(linklist *x, void *item, void *ref) {
    return ll_move_near(x, item, ref, false);
}

// Finding and writing under one lock hold, so that a concurrent change
// cannot slip in between.
qlong linklist_substitute(linklist *x, void *old, void *replacement) {
    if (!x)
        return 0;
    ListLock held = ll_wrlock(x);
    // Only the one element found is changed; the old item is not freed, and the result is 0
    // whether or not it was there.
    if (linklist_element *e = ll_find(x, old))
        e->item = replacement;
    ll_unlock(held);
    return 0;
}

void linklist_swap(linklist *x, qlong a, qlong b) {
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    linklist_element *ea = ll_at(x, a);
    linklist_element *eb = ll_at(x, b);
    // An index out of range changes nothing, and equal indexes write the same item back, which
    // linklist_shuffle can ask for. Items trade places while the elements keep their links.
    if (ea && eb) {
        void *item = ea->item;
        ea->item = eb->item;
        eb->item = item;
    }
    ll_unlock(held);
}

void linklist_readonly(linklist *x, qlong readonly) {
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    x->l_readonly = readonly;
    // A list that had no lock needs one once it can be written to. The unlock below does not touch
    // the new lock, because held still records that nothing was taken.
    if (!readonly && !x->l_lock)
        ll_makelock(x);
    ll_unlock(held);
}

void linklist_flags(linklist *x, qlong flags) {
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    x->l_flags = flags;
    ll_unlock(held);
}

void linklist_objptrflags(linklist *x, void *item, qlong flags) {
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    // The whole flag word is replaced, so a LINKLIST_REFERENCE set earlier is lost unless it is
    // passed again.
    if (linklist_element *e = ll_find(x, item))
        e->flags = flags;
    ll_unlock(held);
}

qlong linklist_deleteindex(linklist *x, qlong index) { return ll_remove_index(x, index, false); }
qlong linklist_chuckindex(linklist *x, qlong index) { return ll_remove_index(x, index, true); }
qerr linklist_deleteobject(linklist *x, void *item) { return ll_remove_item(x, item, false); }
qerr linklist_chuckobject(linklist *x, void *item) { return ll_remove_item(x, item, true); }

qlong linklist_deleteptr(linklist *x, linklist_element *element) {
    return ll_remove_element(x, element, false);
}

qlong linklist_chuckptr(linklist *x, linklist_element *element) {
    return ll_remove_element(x, element, true);
}

// Unlinks without freeing: the element and its item belong to the caller afterwards. The element
// must be in this list, as only an empty list is caught here.
qlong linklist_removenode_nolock(linklist *x, linklist_element *element) {
    if (!x || !element || !x->l_head)
        return -1;
    ll_unlink(x, element);
    return x->l_count;
}

qlong linklist_removenode(linklist *x, linklist_element *element) {
    if (!x || !element)
        return -1;
    ListLock held = ll_wrlock(x);
    qlong result = linklist_removenode_nolock(x, element);
    ll_unlock(held);
    return result;
}

} // extern "C"
