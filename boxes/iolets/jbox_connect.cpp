/*
** boxes/iolets/jbox_connect.cpp
** Which outlets of one box may be joined to which inlets of another,
** whether a patch line meets an inlet or outlet, and the order in which
** an outlet delivers: to its rightmost destination first.
*/
#include "boxes/base/jbox_geometry.h"
#include "boxes/iolets/jbox_iolets.h"

#include "core/messaging/inout_internal.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Answers whether one box's outlet may feed another's inlet, and orders an outlet's connections by
// where their destinations sit. The one-sided queries pass -1 for the end they leave open to
// jbox_outletcanconnecttoinlet, which checks the indexes, fetches the elements and asks
// outlet_canadd; a pair with both ends given is also put to the source object. Sorting takes a
// separate path: jbox_compare_inlets gets a point for each destination from where, which finds the
// box through box_of and adds the inlet's stored i_xpos.
jbox *rec(object *box) { return reinterpret_cast<jbox *>(box); }

bool accepts(outlet *o, void *in) { return o && in && outlet_canadd(o, in) != 0; }

// The source's own say, when both boxes hold objects and it has one.
bool consents(object *dst, object *src, qlong outlet_index, qlong inlet_index, outlet *o,
              void *in) {
    object *from = rec(src)->b_object;
    object *to = rec(dst)->b_object;
    static symbol *const connectionaccept = gensym("connectionaccept");
    if (!from || !to)
        return true;
    method m = zgetfn(from, connectionaccept);
    if (!m)
        return true;
    // The method's pointer result is read as yes or no: null refuses the connection.
    return m(from, to, outlet_index, inlet_index, o, in) != nullptr;
}

bool any_outlet_accepts(object *src, void *in) {
    for (qlong k = 0, n = jbox_numoutlets(src); k < n; k++)
        if (accepts(jbox_getoutlet(src, k), in))
            return true;
    return false;
}

bool accepts_any_inlet(outlet *o, object *dst) {
    for (qlong k = 0, n = jbox_numinlets(dst); k < n; k++)
        if (accepts(o, jbox_getinlet(dst, k)))
            return true;
    return false;
}

// The box an inlet's or object's destination stands in: its "#B", else
// the object itself when it is a box.
object *box_of(object *target) {
    if (!target)
        return nullptr;
    object *owner = target;
    if (qor::is_inlet(target))
        owner = reinterpret_cast<inlet *>(target)->i_owner;
    if (!owner)
        return nullptr;
    void *box = nullptr;
    if (object_obex_lookup(owner, gensym("#B"), &box) == QERR_NONE && box)
        return static_cast<object *>(box);
    // With no "#B", a "patching_rect" attribute marks the owner as a box; other objects give null,
    // and where then places them at 0, 0.
    return object_attr_get(owner, gensym("patching_rect")) ? owner : nullptr;
}

struct Where {
    double x;
    double y;
};

Where where(object *target) {
    object *box = box_of(target);
    if (!box)
        return {0, 0};
    qrect r{};
    if (jbox_get_patching_rect(box, &r) != QERR_NONE)
        return {0, 0};
    // A destination that is no inlet record, such as a held object standing as inlet 0, counts at
    // the box's left edge. In a box at x 100, an inlet with i_xpos 40 sits at 140.
    const double inlet_x = qor::is_inlet(target) ? reinterpret_cast<inlet *>(target)->i_xpos : 0;
    return {r.x + inlet_x, r.y};
}

} // namespace

extern "C" {

bool jbox_outletcanconnecttoinlet(object *dst, object *src, qlong outlet_index, qlong inlet_index) {
    if (!dst || !src || dst == src || (outlet_index < 0 && inlet_index < 0))
        return false;
    const qlong inlets = jbox_numinlets(dst);
    const qlong outlets = jbox_numoutlets(src);
    // A negative index passes this test and stands for any inlet or outlet.
    if (inlets == 0 || outlets == 0 || inlet_index >= inlets || outlet_index >= outlets)
        return false;
    void *in = inlet_index >= 0 ? jbox_getinlet(dst, inlet_index) : nullptr;
    outlet *o = outlet_index >= 0 ? jbox_getoutlet(src, outlet_index) : nullptr;
    if (outlet_index < 0)
        return any_outlet_accepts(src, in);
    if (inlet_index < 0)
        return accepts_any_inlet(o, dst);
    // Open-ended queries return before consents is asked, so their yes can still become a no for a
    // particular pair.
    return accepts(o, in) && consents(dst, src, outlet_index, inlet_index, o, in);
}

bool jbox_outletcanconnect(object *dst, object *src, qlong outlet_index) {
    return jbox_outletcanconnecttoinlet(dst, src, outlet_index, -1);
}

bool jbox_inletcanconnect(object *src, object *dst, qlong inlet_index) {
    return jbox_outletcanconnecttoinlet(dst, src, -1, inlet_index);
}

qlong jbox_io_isconnected(object *box, qlong index, qlong outlet_flag) {
    object *p = box ? rec(box)->b_patcher : nullptr;
    return p && jpatcher_iolet_linecount(p, box, index, outlet_flag) > 0 ? 1 : 0;
}

qlong jbox_compare_inlets(void *, object *a, object *b) {
    const Where wa = where(a);
    const Where wb = where(b);
    // The result is b minus a, positive when b lies further right: x 50 against x 120 gives 70. At
    // 10.2 and 10.9 both truncate to 10, so y decides.
    if (std::trunc(wa.x) != std::trunc(wb.x))
        return static_cast<qlong>(std::trunc(wb.x - wa.x));
    return static_cast<qlong>(std::trunc(wb.y - wa.y));
}

void jbox_sort_outlet(object *, outlet *o) {
    if (o)
        qor::outlet_sort_connections(o, jbox_compare_inlets, nullptr);
}

} // extern "C"
