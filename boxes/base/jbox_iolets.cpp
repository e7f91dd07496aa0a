/*
** boxes/base/jbox_iolets.cpp
** A box's inlet and outlet chains: copies of the held object's own,
** counted and searched by index, with the held object standing as inlet 0
** while drawfirstin is set.
*/
#include "boxes/base/jbox_iolets.h"

#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"
#include "core/objects/object_internal.h"

#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

jbox *rec(object *box) { return reinterpret_cast<jbox *>(box); }

// A null held object is the box itself, as its "object" attribute says.
object *held_of(jbox *b) { return b->b_object ? b->b_object : &b->b_ob; }

bool has_own_leftmost(object *held) {
    const qorclass *c = qor::object_class_of(held);
    return c && !c->c_noinlet;
}

// The inlets after the object's own leftmost: its header's chain, unless
// that holds only its extension or its header has none.
inlet *chain_head(object *held) {
    if (!inlet_nth(held, 0))
        return nullptr;
    auto *head = reinterpret_cast<inlet *>(held->o_inlet);
    return head && !qor::is_obex_container(head) ? head : nullptr;
}

qlong chain_length(jbox *b) {
    qlong n = 0;
    for (inlet *i = b->b_inletchain; i; i = i->i_next)
        n++;
    return n;
}

} // namespace

extern "C" {

void jbox_io(object *box) {
    if (!box)
        return;
    jbox *b = rec(box);
    object *held = held_of(b);
    b->b_inletchain = chain_head(held);
    b->b_outletchain = outlet_nth(held, 0);
    jbox_updateinletxpos(box);
}

void jbox_setinlet(object *box, object *held) {
    if (!box)
        return;
    jbox *b = rec(box);
    jbox_redraw(b);
    b->b_drawfirstin = 0;
    b->b_object = held;
    b->b_inletchain = nullptr;
    b->b_outletchain = nullptr;
    if (!held)
        return;
    static symbol *const imbed = gensym("imbed");
    if (method m = zgetfn(held, imbed)) {
        m(held, box);
        return;
    }
    b->b_drawfirstin = has_own_leftmost(held) ? 1 : 0;
    jbox_io(box);
}

void jbox_iosetup(object *box, object *held) {
    if (!box)
        return;
    if (held && has_own_leftmost(held))
        rec(box)->b_drawfirstin = 1;
    jbox_io(box);
}

qlong jbox_numinlets(object *box) {
    if (!box)
        return 0;
    return chain_length(rec(box)) + (rec(box)->b_drawfirstin ? 1 : 0);
}

qlong jbox_numoutlets(object *box) {
    if (!box)
        return 0;
    qlong n = 0;
    for (outlet *o = rec(box)->b_outletchain; o; o = o->o_next)
        n++;
    return n;
}

void *jbox_getinlet(object *box, qlong index) {
    if (!box || index < 0)
        return nullptr;
    jbox *b = rec(box);
    if (b->b_drawfirstin) {
        if (index == 0)
            return held_of(b);
        index--;
    }
    inlet *i = b->b_inletchain;
    while (i && index-- > 0)
        i = i->i_next;
    return i;
}

outlet *jbox_getoutlet(object *box, qlong index) {
    if (!box || index < 0)
        return nullptr;
    outlet *o = rec(box)->b_outletchain;
    while (o && index-- > 0)
        o = o->o_next;
    return o;
}

qlong jbox_getinletindex(object *box, void *element) {
    if (!box || !element || !rec(box)->b_object)
        return 0;
    qlong k = 1;
    for (inlet *i = rec(box)->b_inletchain; i; i = i->i_next, k++)
        if (i == element)
            return k;
    return 0;
}

qlong jbox_getoutletindex(object *box, outlet *element) {
    if (!box || !element || !rec(box)->b_object)
        return 0;
    qlong k = 1;
    for (outlet *o = rec(box)->b_outletchain; o; o = o->o_next, k++)
        if (o == element)
            return k;
    return 0;
}

} // extern "C"
