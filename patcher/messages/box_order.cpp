/*
** patcher/messages/box_order.cpp
** Box order and background: the named boxes are marked with a fresh
** temporary-mark bit, so that a box named twice acts once and a marked
** walk of a caller keeps its own bit, and then moved or flagged in a walk
** that keeps their mutual order.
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

bool background(object *box) { return object_attr_getchar(box, gensym("background")) != 0; }

// The list keeps the front first (the newest box is made in front), and
// background boxes behind the others.
void move_in_list(jpatcher *x, object *box, Order how) {
    linklist *list = x->p_boxes;
    qlong at = linklist_objptr2index(list, box);
    qlong n = linklist_getsize(list);
    if (at < 0)
        return;
    qlong to = at;
    if (how == Order::ToFront || how == Order::ToBack) {
        // The first background box from the front marks the boundary.
        qlong boundary = n;
        for (qlong i = 0; i < n; i++)
            if (i != at && background(static_cast<object *>(linklist_getindex(list, i)))) {
                boundary = i;
                break;
            }
        bool bg = background(box);
        if (how == Order::ToFront)
            to = bg ? boundary : 0;
        else
            to = bg ? n : boundary;
        if (to > at)
            to--;
    } else if (how == Order::Forward) {
        to = at > 0 ? at - 1 : 0;
    } else {
        to = at < n - 1 ? at + 1 : at;
    }
    if (to == at)
        return;
    linklist_chuckindex(list, at);
    if (to >= linklist_getsize(list))
        linklist_append(list, box);
    else
        linklist_insertindex(list, box, to);
}

symbol *selector(Order how) {
    switch (how) {
    case Order::ToFront: return gensym("bringtofront");
    case Order::ToBack: return gensym("sendtoback");
    case Order::Forward: return gensym("bringforward");
    default: return gensym("sendbackward");
    }
}

void handle(object *p, jpatcher *x, object *box, Order how) {
    if (how == Order::IncludeBg || how == Order::ExcludeBg) {
        object_attr_setchar(box, gensym("background"), how == Order::IncludeBg ? 1 : 0);
        return;
    }
    symbol *s = selector(how);
    if (answers(box, s))
        object_method(box, s);
    else
        move_in_list(x, box, how);
    (void)p;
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
        handle(p, x, box, how);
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
