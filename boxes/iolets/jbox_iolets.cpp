/*
** boxes/iolets/jbox_iolets.cpp
** A box's inlet and outlet chains: copies of the held object's own,
** counted and searched by index, with the held object standing as inlet 0
** while drawfirstin is set.
*/
#include "boxes/iolets/jbox_iolets.h"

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

// The header words hold the chains; a box that holds itself may keep
// only its extension container there.
inlet *inlets_of(jbox *b) { return chain_head(&b->b_ob); }
outlet *outlets_of(jbox *b) { return reinterpret_cast<outlet *>(b->b_ob.o_outlet); }

qlong chain_length(jbox *b) {
    qlong n = 0;
    for (inlet *i = inlets_of(b); i; i = i->i_next)
        n++;
    return n;
}

} // namespace

extern "C" {

void jbox_io(jbox *b) {
    if (!b)
        return;
    object *held = held_of(b);
    if (held == &b->b_ob)
        return jbox_updateinletxpos(&b->b_ob); // its chains are its own
    b->b_ob.o_inlet = chain_head(held);
    b->b_ob.o_outlet = outlet_nth(held, 0);
    jbox_updateinletxpos(&b->b_ob);
}

void jbox_setinlet(object *box, object *held) {
    if (!box)
        return;
    jbox *b = rec(box);
    jbox_redraw(b);
    b->b_drawfirstin = 0;
    if (b->b_object && b->b_object != box) {
        b->b_ob.o_inlet = nullptr;
        b->b_ob.o_outlet = nullptr;
    }
    b->b_object = held;
    if (!held)
        return;
    static symbol *const imbed = gensym("imbed");
    if (method m = zgetfn(held, imbed)) {
        m(held, box);
        return;
    }
    b->b_drawfirstin = has_own_leftmost(held) ? 1 : 0;
    jbox_io(b);
}

void jbox_iosetup(object *box, object *held) {
    if (!box)
        return;
    if (held && has_own_leftmost(held))
        rec(box)->b_drawfirstin = 1;
    jbox_io(rec(box));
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
    for (outlet *o = outlets_of(rec(box)); o; o = o->o_next)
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
    inlet *i = inlets_of(b);
    while (i && index-- > 0)
        i = i->i_next;
    return i;
}

outlet *jbox_getoutlet(object *box, qlong index) {
    if (!box || index < 0)
        return nullptr;
    outlet *o = outlets_of(rec(box));
    while (o && index-- > 0)
        o = o->o_next;
    return o;
}

qlong jbox_getinletindex(object *box, void *element) {
    if (!box || !element || !rec(box)->b_object)
        return 0;
    qlong k = 1;
    for (inlet *i = inlets_of(rec(box)); i; i = i->i_next, k++)
        if (i == element)
            return k;
    return 0;
}

qlong jbox_getoutletindex(object *box, outlet *element) {
    if (!box || !element || !rec(box)->b_object)
        return 0;
    qlong k = 1;
    for (outlet *o = outlets_of(rec(box)); o; o = o->o_next, k++)
        if (o == element)
            return k;
    return 0;
}

} // extern "C"
