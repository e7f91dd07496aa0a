/*
** core/containers/linklist_order.cpp — reordering a linked list in place: reverse,
** rotate, shuffle and a stable bottom-up merge sort of the elements.
** Elements move but none is freed, so walks in progress stay on live ones.
*/
#include "core/containers/linklist_internal.h"

#include "qor/utils.h"

using namespace qor;

namespace {

// Merges runs of `run` elements pairwise; returns the number of merges.
qlong ll_mergepass(linklist *x, linklist_cmp cmp, qlong run) {
    linklist_element *p = x->l_head, *tail = nullptr;
    qlong merges = 0;
    x->l_head = nullptr;
    while (p) {
        merges++;
        linklist_element *q = p;
        qlong psize = 0;
        for (qlong i = 0; i < run && q; i++, psize++)
            q = q->next;
        qlong qsize = run;
        while (psize > 0 || (qsize > 0 && q)) {
            linklist_element *e;
            if (psize == 0) {
                e = q;
                q = q->next;
                qsize--;
            } else if (qsize == 0 || !q || cmp(p->item, q->item)) {
                e = p;
                p = p->next;
                psize--;
            } else {
                e = q;
                q = q->next;
                qsize--;
            }
            e->prev = tail;
            if (tail)
                tail->next = e;
            else
                x->l_head = e;
            tail = e;
        }
        p = q;
    }
    if (tail)
        tail->next = nullptr;
    x->l_tail = tail;
    return merges;
}

} // namespace

extern "C" {

void linklist_reverse(linklist *x) {
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    for (linklist_element *e = x->l_head; e; e = e->prev) { // prev: the old next
        linklist_element *next = e->next;
        e->next = e->prev;
        e->prev = next;
    }
    linklist_element *head = x->l_head;
    x->l_head = x->l_tail;
    x->l_tail = head;
    ll_unlock(held);
}

// Moving the tail to the head n times is a rotation by n, so the count of
// moves is taken modulo the size; the outcome is the same.
void linklist_rotate(linklist *x, qlong n) {
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    qlong count = x->l_count;
    if (count >= 2) {
        qlong shift = n % count; // tail-to-head moves; negative: head-to-tail
        if (shift < 0)
            shift += count;
        if (shift) {
            // Close the ring, then open it before the shift-th element from the tail.
            x->l_tail->next = x->l_head;
            x->l_head->prev = x->l_tail;
            linklist_element *newhead = x->l_tail;
            for (qlong i = 1; i < shift; i++)
                newhead = newhead->prev;
            x->l_head = newhead;
            x->l_tail = newhead->prev;
            x->l_tail->next = nullptr;
            newhead->prev = nullptr;
        }
    }
    ll_unlock(held);
}

void linklist_shuffle(linklist *x) {
    if (!x)
        return;
    qlong count = linklist_getsize(x);
    for (qlong i = 0; i < count; i++)
        linklist_swap(x, i, rerand() % count);
}

void linklist_sort(linklist *x, linklist_cmp cmp) {
    if (!x || !cmp)
        return;
    ListLock held = ll_wrlock(x);
    if (x->l_head) {
        for (qlong run = 1; ll_mergepass(x, cmp, run) > 1; run *= 2) {
        }
    }
    ll_unlock(held);
}

} // extern "C"
