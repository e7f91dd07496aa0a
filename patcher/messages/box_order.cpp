/*
** patcher/messages/box_order.cpp
** Box order and background: the named boxes are marked with a fresh
** temporary-mark bit, so that a box named twice acts once and a marked
** walk of a caller keeps its own bit, and then moved or flagged in a walk
** that keeps their mutual order. Also the stacking positions the boxes'
** own order operations read and set: the box list runs front to back,
** positions count from the back, as the boxes are drawn.
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <vector>

namespace {

// object_getmethod answers method_false, not null, for a message the
// object does not take.
bool answers(void *x, symbol *s) {
    method m = x ? object_getmethod(x, s) : nullptr;
    return m && m != method_false;
}

enum class Order { ToFront, ToBack, Forward, Backward, IncludeBg, ExcludeBg };

qlong *markword(object *box) {
    auto fn = qor::patchers_hooks().box_mark;
    return box && fn ? fn(box) : nullptr;
}

symbol *selector(Order how) {
    switch (how) {
    case Order::ToFront: return gensym("bringtofront");
    case Order::ToBack: return gensym("sendtoback");
    case Order::Forward: return gensym("bringforward");
    default: return gensym("sendbackward");
    }
}

void handle(object *box, Order how) {
    if (how == Order::IncludeBg || how == Order::ExcludeBg) {
        object_attr_setchar(box, gensym("background"), how == Order::IncludeBg ? 1 : 0);
        return;
    }
    // Every box answers: the box keeps its background boxes behind the
    // others and tells the views itself.
    symbol *s = selector(how);
    if (answers(box, s))
        object_method(box, s);
}

qerr order(object *p, qlong argc, atom *argv, Order how) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_boxes)
        return QERR_GENERIC;
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, argc, argv);
    // A jump to an end takes the boxes from the far side, a step from the
    // near side, so that boxes moved together keep their order.
    std::vector<object *> boxes = qor::patcher_boxes(x);
    bool fromback = how == Order::ToFront || how == Order::Backward;
    size_t n = boxes.size();
    for (size_t k = 0; k < n; k++) {
        object *box = boxes[fromback ? n - 1 - k : k];
        if (!qor::patcher_holdsbox(x, box) || !jpatcher_box_checktemp(p, box))
            continue;
        handle(box, how);
        jpatcher_box_settemp(p, box, 0);
    }
    jpatcher_box_poptemp(p);
    return QERR_NONE;
}

qerr bringtofront_msg(object *p, symbol *, qlong argc, atom *argv) {
    return order(p, argc, argv, Order::ToFront);
}
qerr sendtoback_msg(object *p, symbol *, qlong argc, atom *argv) {
    return order(p, argc, argv, Order::ToBack);
}
qerr bringforward_msg(object *p, symbol *, qlong argc, atom *argv) {
    return order(p, argc, argv, Order::Forward);
}
qerr sendbackward_msg(object *p, symbol *, qlong argc, atom *argv) {
    return order(p, argc, argv, Order::Backward);
}
qerr includebg_msg(object *p, symbol *, qlong argc, atom *argv) {
    return order(p, argc, argv, Order::IncludeBg);
}
qerr excludebg_msg(object *p, symbol *, qlong argc, atom *argv) {
    return order(p, argc, argv, Order::ExcludeBg);
}

} // namespace

extern "C" {

void jpatcher_box_settemp(object *p, object *box, qlong flag) {
    jpatcher *x = qor::patcher_record(p);
    qlong *mark = markword(box);
    if (!x || !mark)
        return;
    if (flag)
        *mark |= x->p_tempmark;
    else
        *mark &= ~x->p_tempmark;
}

void jpatcher_boxorder_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(bringtofront_msg), "bringtofront", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sendtoback_msg), "sendtoback", ATOM_GIMME, 0);
    class_addmethod(c, as_method(bringforward_msg), "bringforward", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sendbackward_msg), "sendbackward", ATOM_GIMME, 0);
    class_addmethod(c, as_method(includebg_msg), "includebg", ATOM_GIMME, 0);
    class_addmethod(c, as_method(excludebg_msg), "excludebg", ATOM_GIMME, 0);
}

} // extern "C"

namespace qor {

qlong patcher_stack_size(object *p) {
    jpatcher *x = patcher_record(p);
    return x && x->p_boxes ? linklist_getsize(x->p_boxes) : 0;
}

qlong patcher_stack_index(object *p, object *box) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_boxes || !box)
        return -1;
    qlong at = linklist_objptr2index(x->p_boxes, box);
    return at < 0 ? -1 : linklist_getsize(x->p_boxes) - 1 - at;
}

object *patcher_stack_at(object *p, qlong index) {
    qlong n = patcher_stack_size(p);
    if (index < 0 || index >= n)
        return nullptr;
    return static_cast<object *>(linklist_getindex(patcher_record(p)->p_boxes, n - 1 - index));
}

qlong patcher_stack_bgcount(object *p) {
    qlong count = 0;
    for (qlong i = 0, n = patcher_stack_size(p); i < n; i++)
        count += object_attr_getchar(patcher_stack_at(p, i), gensym("background")) != 0;
    return count;
}

bool patcher_stack_walking(object *p) {
    jpatcher *x = patcher_record(p);
    return x && x->p_boxes && linklist_isiterating(x->p_boxes);
}

bool patcher_stack_move(object *p, object *box, qlong to) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_boxes || !patcher_holdsbox(x, box))
        return false;
    // Position `to` among the others, counted from the back, is list index
    // (others - to) from the front: the box goes in front of the other
    // there, or to the back when there is none.
    std::vector<object *> others;
    for (object *b : patcher_boxes(x))
        if (b != box)
            others.push_back(b);
    const qlong n = qlong(others.size());
    to = to < 0 ? 0 : to > n ? n : to;
    const qlong listindex = n - to;
    return patcher_movebox(x, box, listindex < n ? others[size_t(listindex)] : nullptr, false);
}

} // namespace qor
