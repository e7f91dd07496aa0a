/*
** boxes/base/jbox_order.cpp
** A box's place in its patcher's stacking order. Positions count from the
** back, as the boxes are drawn; background boxes keep the first places.
** A move asked while the box list is walked runs later at low priority,
** and does nothing when its box has left the patcher by then (a freed
** box withdraws it altogether).
*/
#include "boxes/base/box_record.h"

#include "core/classes/class_record.h"
#include "patcher/messages/patcher_messages.h"
#include "patcher/notify/patcher_notify.h"

#include "qor/class.h"
#include "qor/defer.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using Move = qerr (*)(jbox *);

// The four moves the class answers to share their stages: index_of finds the box, later puts the
// move off while the list is walked, and move_to carries it out and sends "zorder". A deferred
// move returns through rerun, which finds its selector in the deferred_moves table and calls the
// same function again, so the target is worked out from the order of that moment. Background boxes
// hold the indexes from 0 to the background count minus 1, the others those from the count up.
object *patcher_of(jbox *b) { return b ? b->b_patcher : nullptr; }

// Callers read a negative index as no place in a patcher and return before they use b_patcher.
qlong index_of(jbox *b) { return qor::patcher_stack_index(patcher_of(b), &b->b_ob); }

void tell_zorder(jbox *b) { jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("zorder")); }

qerr move_to(jbox *b, qlong to) {
    // A refused move returns before the notice, so it sends no "zorder".
    if (!qor::patcher_stack_move(b->b_patcher, &b->b_ob, to))
        return QERR_GENERIC;
    tell_zorder(b);
    return QERR_NONE;
}

// The deferred runs carry which move to repeat by its selector.
struct Deferred {
    const char *name;
    Move move;
};
// Declared ahead because rerun needs the table, while the table needs the public functions defined
// further down.
const Deferred *deferred_moves();

void rerun(void *owner, symbol *s, short, atom *) {
    auto *b = static_cast<jbox *>(owner);
    if (index_of(b) < 0)
        return;
    // The repeated function tests for a walk again, so a move that meets another walk is simply
    // put off once more.
    for (const Deferred *d = deferred_moves(); d->name; d++)
        if (s == gensym(d->name))
            d->move(b);
}

// True when the move must wait: the box list is being walked.
bool later(jbox *b, const char *name) {
    if (!qor::patcher_stack_walking(b->b_patcher))
        return false;
    // Only the selector travels with the request; an index stored now could be stale by the time
    // it runs.
    defer_low(b, rerun, gensym(name), 0, nullptr);
    return true;
}

} // namespace

extern "C" {

qerr jbox_bringtofront(jbox *b) {
    if (index_of(b) < 0)
        return QERR_GENERIC;
    // For a deferred move QERR_NONE means accepted, not yet done.
    if (later(b, "bringtofront"))
        return QERR_NONE;
    // With 5 boxes of which 2 are background, a background box goes to index 1 and any other to
    // index 4.
    if (b->b_background)
        return move_to(b, qor::patcher_stack_bgcount(b->b_patcher) - 1);
    return move_to(b, qor::patcher_stack_size(b->b_patcher) - 1);
}

qerr jbox_sendtoback(jbox *b) {
    if (index_of(b) < 0)
        return QERR_GENERIC;
    if (later(b, "sendtoback"))
        return QERR_NONE;
    // With 2 background boxes, a background box goes to 0 and any other to 2, just in front of
    // them.
    return move_to(b, b->b_background ? 0 : qor::patcher_stack_bgcount(b->b_patcher));
}

char jbox_canmoveforward(jbox *b) {
    qlong at = index_of(b);
    if (at < 0)
        return 0;
    qlong limit = b->b_background ? qor::patcher_stack_bgcount(b->b_patcher)
                                  : qor::patcher_stack_size(b->b_patcher);
    return at < limit - 1;
}

char jbox_canmovebackward(jbox *b) {
    qlong at = index_of(b);
    return at > 0 && (b->b_background || at > qor::patcher_stack_bgcount(b->b_patcher));
}

qerr jbox_bringforward(jbox *b) {
    qlong at = index_of(b);
    if (at < 0)
        return QERR_GENERIC;
    if (later(b, "bringforward"))
        return QERR_NONE;
    if (jbox_canmoveforward(b))
        return move_to(b, at + 1);
    tell_zorder(b);
    return QERR_NONE;
}

qerr jbox_sendbackward(jbox *b) {
    qlong at = index_of(b);
    if (at < 0)
        return QERR_GENERIC;
    if (later(b, "sendbackward"))
        return QERR_NONE;
    // At index 0 the answer is an error without a notice; a foreground box already lowest in its
    // group passes this test, stays put, sends "zorder" and answers QERR_NONE.
    if (at == 0)
        return QERR_GENERIC;
    if (jbox_canmovebackward(b))
        return move_to(b, at - 1);
    tell_zorder(b);
    return QERR_NONE;
}

qerr jbox_orderafter(jbox *b, jbox *other) {
    if (!other)
        return jbox_sendtoback(b);
    if (index_of(b) < 0 || patcher_of(other) != b->b_patcher || index_of(other) < 0 || other == b)
        return QERR_GENERIC;
    // The other box's place once this one has left the list.
    qlong to = index_of(other) + (index_of(b) < index_of(other) ? 0 : 1);
    // With b at 1 and other at 3, other drops to 2 once b is out, so 3 is right in front of it;
    // with b at 4 and other at 1, the place is 2.
    return move_to(b, to);
}

qerr jbox_orderbefore(jbox *b, jbox *other) {
    if (!other)
        return jbox_bringtofront(b);
    if (index_of(b) < 0 || patcher_of(other) != b->b_patcher || index_of(other) < 0 || other == b)
        return QERR_GENERIC;
    // With b at 1 and other at 3 the place is 2, just behind other; with b at 4 and other at 1 it
    // is 1, which pushes other up to 2.
    qlong to = index_of(other) - (index_of(b) < index_of(other) ? 1 : 0);
    return move_to(b, to);
}

qerr jbox_orderincrement(jbox *b) {
    qlong at = index_of(b);
    auto *next = at < 0 ? nullptr
                        : reinterpret_cast<jbox *>(qor::patcher_stack_at(b->b_patcher, at + 1));
    return next ? jbox_orderafter(b, next) : qerr(QERR_GENERIC);
}

qerr jbox_orderdecrement(jbox *b) {
    qlong at = index_of(b);
    auto *prev = at <= 0 ? nullptr
                         : reinterpret_cast<jbox *>(qor::patcher_stack_at(b->b_patcher, at - 1));
    return prev ? jbox_orderbefore(b, prev) : qerr(QERR_GENERIC);
}

qerr jbox_setbackground(jbox *b, char flag) {
    if (!b)
        return QERR_GENERIC;
    char value = flag ? 1 : 0;
    if (b->b_background == value)
        return QERR_NONE;
    // The flag must change first, because jbox_sendtoback picks its target by it: 0 for a new
    // background box, the background count for one that no longer is. During a walk that move
    // waits, while the "background" notice still goes out at once.
    b->b_background = value;
    if (b->b_patcher) {
        jbox_sendtoback(b);
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("background"));
    }
    return QERR_NONE;
}

} // extern "C"

namespace {

const Deferred *deferred_moves() {
    // The names must match those the moves pass to later, and the null entry ends the loop in
    // rerun.
    static const Deferred moves[] = {
        {"bringtofront", jbox_bringtofront},
        {"sendtoback", jbox_sendtoback},
        {"bringforward", jbox_bringforward},
        {"sendbackward", jbox_sendbackward},
        {nullptr, nullptr},
    };
    return moves;
}

} // namespace

extern "C" void jbox_order_initclass(qorclass *c) {
    class_addmethod(c, qor::as_method(jbox_bringtofront), "bringtofront", 0);
    class_addmethod(c, qor::as_method(jbox_sendtoback), "sendtoback", 0);
    class_addmethod(c, qor::as_method(jbox_bringforward), "bringforward", 0);
    class_addmethod(c, qor::as_method(jbox_sendbackward), "sendbackward", 0);
}
