/*
** patcher/notify/patcher_redraw.cpp
** Redraw requests and the visible-view count they depend on. A box asks
** from any thread by storing its redraw state and, while a view shows
** the patcher, setting the patcher's redraw element; the element's task,
** on the main thread, takes each box's state and tells the views.
*/
#include "patcher/notify/patcher_notify.h"

#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"
#include "runtime/queues/qelem_record.h"

#include "qor/defer.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <cassert>
#include <vector>

namespace {

// A patcher shown inside an embedded-patcher box is visible when the
// patcher around that box is: its own views are the box's.
jpatcher *visibility_owner(jpatcher *x) {
    if (!x || !x->box)
        return x;
    auto inbox = qor::patchers_hooks().box_containsbpatcher;
    int depth = 0;
    while (x && x->box && inbox && inbox(x->box) && depth++ < 256) {
        jpatcher *outer = qor::patcher_record(jbox_get_patcher(x->box));
        if (!outer)
            break;
        x = outer;
    }
    return x;
}

// The count is read without a lock: views change it on the main thread,
// redraw requests read it from any.
qlong has_visible_view(jpatcher *x) {
    if (x && x->box)
        x = visibility_owner(x);
    if (!x || !x->p_extra)
        return 0;
    const qlong count = x->p_extra->visviews.load(std::memory_order_relaxed);
    if (count > 0 && (!x->p_views || linklist_getsize(x->p_views) == 0)) {
        object_error(&x->p_ob, "patcher visviews positive, but no views");
        return 0;
    }
    if (count < 0) {
        object_error(&x->p_ob, "patcher visviews negative");
        return 0;
    }
    return count > 0;
}

} // namespace

extern "C" {

void jpatcher_redraw(object *p) {
    if (qor::patcher_record(p))
        defer(p, reinterpret_cast<deferfn>(jpatcher_doredraw), nullptr, 0, nullptr);
}

void jpatcher_doredraw(object *p, symbol *, short, atom *) { jpatcher_patchernotify(p, ps_redraw); }

void jpatcher_redrawqfn(object *p, void *) { jpatcher_redrawpendingnow(p); }

void jpatcher_redrawpendingnow(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (x)
        qor::each_box(x, jbox_boxnotifyredrawifspooled);
}

void jbox_boxnotifyredrawifspooled(object *box) {
    auto taken = qor::patchers_hooks().box_redraw_spooled;
    const uint8_t state = box && taken ? taken(box) : 0;
    if (!state)
        return;
    jpatcher_boxnotify(jbox_get_patcher(box), box,
                       gensym(state == JBOX_REDRAWSTATE_CONTENTS ? "redrawcontents" : "redraw"));
}

qlong jpatcher_hasvisibleview(object *p) { return has_visible_view(qor::patcher_record(p)); }

void jpatcher_addvisibleview(object *p, qlong delta) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->p_extra)
        x->p_extra->visviews.fetch_add(delta, std::memory_order_relaxed);
}

} // extern "C"

namespace qor {

// A box's patcher outlives the box, so its record is taken as it is:
// the request stays one store and a few reads.
void patcher_redrawrequest(object *p) {
    auto *x = reinterpret_cast<jpatcher *>(p);
    assert(!x || x->p_extra);
    // Requests come in bursts: once the element is set, the rest of the
    // burst needs no look at the views.
    if (x && x->p_redrawqelem && !sysqelem_pending(x->p_redrawqelem) && has_visible_view(x))
        sysqelem_set(x->p_redrawqelem);
}

void patcher_spoolredraw(object *p) {
    jpatcher *x = patcher_record(p);
    if (x && x->p_redrawqelem)
        sysqelem_set(x->p_redrawqelem);
}

bool patcher_beingfreed(object *p) {
    jpatcher *x = patcher_record(p);
    return !x || x->p_beingfreed;
}

} // namespace qor
