/*
** boxes/base/jbox_redraw.cpp
** Redraw requests of a box. Any thread may ask: the request is one store
** of the box's redraw state and, while a view shows the patcher, one set
** of the patcher's redraw element, which coalesces every request made
** before its next pass. The pass takes the state with an atomic
** exchange, so a request made while it runs is never lost.
*/
#include "boxes/base/box_record.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <atomic>

namespace {

// One store and, while a view shows the patcher, one set of its element.
// Inline, so the full request boxes make most costs no second call.
inline void request(jbox *b, uint8_t state) {
    if (!b)
        return;
    std::atomic_ref<uint8_t>(b->b_redrawstate).store(state, std::memory_order_release);
    if (b->b_patcher)
        qor::patcher_redrawrequest(b->b_patcher);
}

} // namespace

extern "C" {

void jbox_redraw_imp(jbox *b, qlong state) { request(b, uint8_t(state)); }

void jbox_redraw(jbox *b) { request(b, JBOX_REDRAWSTATE_FULL); }

void jbox_redrawcontents(jbox *b) { jbox_redraw_imp(b, JBOX_REDRAWSTATE_CONTENTS); }

void jbox_redrawifpeer(jbox *b, jbox *other) {
    if (b && other && b != other && object_class(b) == object_class(other))
        jbox_redraw(b);
}

void jbox_redrawpeers(jbox *b) {
    if (!b || !b->b_patcher || qor::patcher_beingfreed(b->b_patcher))
        return;
    qlong count = 0;
    atom *boxes = nullptr;
    if (jpatcher_getboxes(b->b_patcher, &count, &boxes) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++)
        jbox_redrawifpeer(static_cast<jbox *>(atom_getobj(boxes + i)), b);
    sysmem_freeptr(boxes);
}

} // extern "C"
