/*
** boxes/lines/patchline_connect.cpp
** The connection a patch line owns: completing a pending line, plugging
** it in so that its outlet keeps delivering to the rightmost destination
** first, unplugging, the disabled state and the silent "welk" patchers,
** the reports to the objects at both ends, and the numbers kept right
** when boxes change their inlets and outlets.
*/
#include "boxes/lines/patchline_connection.h"

#include "boxes/base/box_record.h"
#include "boxes/boxes_entries.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"
#include "boxes/objectbox/placeholder_object.h"

#include "core/messaging/inout_internal.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstdint>

namespace {

using qor::line_rec;

void *word(qlong n) { return reinterpret_cast<void *>(intptr_t(n)); }

// The object a line end joins: the one the box holds, the box itself for
// a box that is its own object, none for an object box whose text made
// nothing or a missing interface box.
object *end_object(object *box) {
    object *held = box ? qor::box_object(box) : nullptr;
    if (held != box)
        return held;
    // A box standing in for a missing interface class has nothing to
    // connect either: its lines stay in the document for when it exists.
    symbol *name = object_classname(box);
    return name == gensym("newobj") || name == gensym("juibogus") ? nullptr : held;
}


void tell(jpatchline *x, const char *what) {
    if (x->l_patcher)
        jpatcher_linenotify(x->l_patcher, &x->l_ob, gensym(what));
}

// The inlet a line joins, numbered as the box numbers them: the held
// object itself first only when the box draws its leftmost inlet, then
// the inlet chain. A patcher in a box or an outlet box has no leftmost
// inlet of its own, so its inlet 0 is the first one that forwards.
void *inlet_at(object *box, qlong index) {
    return end_object(box) && index >= 0 ? jbox_getinlet(box, index) : nullptr;
}

outlet *outlet_at(object *box, qlong index) {
    outlet *o = jbox_getoutlet(box, index);
    object *from = o ? nullptr : end_object(box);
    return from && index >= 0 ? outlet_nth(from, index) : o;
}

void tell_outlet(jpatchline *x) {
    if (outlet *o = x->l_box1 ? outlet_at(x->l_box1, x->l_outletnum) : nullptr)
        outlet_notify(o);
}

// The patcher finds and counts the line by its ends as they are now.
void rekey(jpatchline *x) {
    if (x->l_patcher)
        jpatcher_rekeyline(x->l_patcher, &x->l_ob);
}

void sort(jpatchline *x) { jbox_sort_outlet(x->l_box1, static_cast<outlet *>(x->l_outlet)); }

void connection_error(jpatchline *x) {
    object *to = end_object(x->l_box2);
    char text[512];
    sprintf_tr(text, "error connecting outlet %d to %s inlet %d", int(x->l_outletnum + 1),
               to ? object_classname(to)->name : "?", int(x->l_inletnum + 1));
    object_error(end_object(x->l_box1) ? end_object(x->l_box1) : x->l_box1, "%s", text);
}

// A dragged end joined to a box: the midpoint nearest that end goes, the
// free end follows the box.
void attach(jpatchline *x, object *box, qlong index) {
    if (x->l_box1) {
        jpatchline_removesegment(&x->l_ob, -1);
        x->l_box2 = box;
        x->l_inletnum = index;
        return;
    }
    jpatchline_removesegment(&x->l_ob, 0);
    x->l_box1 = box;
    x->l_outletnum = index;
}

void reenable(jpatchline *x) {
    if (!x->l_outlet || !x->l_inlet) {
        jpatchline_plugin(&x->l_ob);
        return;
    }
    if (outlet_add(static_cast<outlet *>(x->l_outlet), x->l_inlet) == QERR_NONE) {
        sort(x);
        return;
    }
    // The connection could not come back: the line must not look plugged,
    // or the next disable would remove a connection that is not there.
    x->l_plugged = 0;
    x->l_outlet = x->l_inlet = nullptr;
    connection_error(x);
    jpatchline_notifychanged(&x->l_ob);
}

} // namespace

extern "C" {

qlong jpatchline_completeconnection(object *line, object *box, qlong index) {
    const eventcontext *context = eventcontext_get();
    const qlong wiggle =
        context && context->kind == EVENTCONTEXT_UI ? preferences_getlong("wiggletime") : 0;
    return jpatchline_completeconnection_animated(line, box, index, wiggle);
}

qlong jpatchline_completeconnection_animated(object *line, object *box, qlong index,
                                             qlong wiggletime) {
    jpatchline *x = line_rec(line);
    if (x->l_plugged) {
        error("jpatchline_completeconnection: connection already completed.");
        return -1;
    }
    // Where the dangling end was: the wiggle grows the line from there.
    double dropped[2] = {0, 0};
    const bool atend = x->l_box1 != nullptr;
    const bool found = (atend ? jpatchline_getendpoint(line, dropped, dropped + 1)
                              : jpatchline_getstartpoint(line, dropped, dropped + 1)) == QERR_NONE;
    if (box)
        attach(x, box, index);
    if ((!box && !x->l_box1) || !x->l_box2) {
        error("jpatchline_completeeconnection: not enough information.");
        return -1;
    }
    if (!qor::patchline_isplaceholder(x->l_box2) && end_object(x->l_box2) &&
        !inlet_at(x->l_box2, x->l_inletnum)) {
        object_error(x->l_box2, "%s", str_tr("patchcord inlet out of range: deleting patchcord"));
        return -1;
    }
    rekey(x);
    if (jpatchline_plugin(line) != 0)
        return -1;
    if (wiggletime <= 0)
        jpatchline_cancelanimations(line);
    else if (found)
        jpatchline_connectanimation(line, wiggletime, dropped[0], dropped[1], atend ? 1 : 0);
    else
        jpatchline_wiggle(line, wiggletime);
    return 0;
}

qlong jpatchline_plugin(object *line) {
    jpatchline *x = line_rec(line);
    if (!x->l_box1 || !x->l_box2)
        return -1;
    x->l_outlet = x->l_inlet = nullptr;
    // An object box whose text made nothing keeps its lines in the
    // document; they carry nothing until the box holds an object.
    if (!end_object(x->l_box1) || !end_object(x->l_box2))
        return 0;
    void *o = outlet_at(x->l_box1, x->l_outletnum);
    if (!o && qor::patchline_isplaceholder(x->l_box1))
        o = jbogus_makeoutlet(x->l_box1, x->l_outletnum);
    void *in = inlet_at(x->l_box2, x->l_inletnum);
    if (!in && qor::patchline_isplaceholder(x->l_box2))
        in = jbogus_makeinlet(x->l_box2, x->l_inletnum);
    if (!o || !in)
        return -1;
    if (!x->l_disabled && outlet_add(static_cast<outlet *>(o), in) != QERR_NONE) {
        connection_error(x);
        return -1;
    }
    x->l_plugged = 1;
    x->l_outlet = o;
    x->l_inlet = in;
    jpatchline_initpaintmethod(line);
    jpatchline_disableoutlet(line);
    qor::patchline_wiretap_plugged(line);
    if (!x->l_disabled)
        sort(x);
    jpatchline_straightenends(line);
    jpatchline_notifychanged(line);
    jpatchline_patchlineupdate(line, 1);
    x->l_outletserial = static_cast<outlet *>(o)->o_cache_counter;
    return 0;
}

qlong jpatchline_unplug(object *line) {
    jpatchline *x = line_rec(line);
    if (x->l_outlet && x->l_inlet) {
        x->l_plugged = 0;
        qor::patchline_wiretap_unbind(line);
        jpatchline_patchlineupdate(line, 0);
        if (!x->l_disabled)
            outlet_rm(static_cast<outlet *>(x->l_outlet), x->l_inlet);
        x->l_outlet = x->l_inlet = nullptr;
    }
    jpatchline_notifychanged(line);
    return 0;
}

void jpatchline_disableoutlet(object *line) {
    jpatchline *x = line_rec(line);
    jpatcher *p = qor::patcher_record(x->l_patcher);
    if (p && p->classnamespace == gensym("welk") && x->l_outlet)
        outlet_enable(static_cast<outlet *>(x->l_outlet), 0);
}

qlong jpatchline_patchlineupdate(object *line, qlong kind) {
    jpatchline *x = line_rec(line);
    if (!x || !x->l_box1 || !x->l_box2)
        return -1;
    if (kind == 2 && x->l_outlet) {
        const qlong order = outlet_getorder(static_cast<outlet *>(x->l_outlet), x->l_inlet);
        if (order == x->l_lastorder)
            return 0;
        x->l_lastorder = order;
    }
    object *src = qor::box_object(x->l_box1), *dst = qor::box_object(x->l_box2);
    symbol *update = gensym("patchlineupdate");
    for (object *end : {src, dst})
        if (end && object_getmethod(end, update))
            object_method(end, update, line, word(kind), src, word(x->l_outletnum), dst,
                          word(x->l_inletnum));
    if (kind == 0)
        tell(x, "linedisconnected");
    else if (kind == 1)
        tell(x, "lineconnected");
    return 0;
}

void jpatchline_updateinletnum(object *line, qlong redraw) {
    jpatchline *x = line_rec(line);
    if (!x->l_plugged || !x->l_box2)
        return;
    const qlong n = jbox_numinlets(x->l_box2) + 1;
    for (qlong i = 0; i < n; i++)
        if (inlet_at(x->l_box2, i) == x->l_inlet) {
            x->l_inletnum = i;
            rekey(x);
            if (redraw)
                jpatchline_notifychanged(line);
            return;
        }
    error("jpatchline_updateinletnum: inlet not found");
}

void jpatchline_updateoutletnum(object *line, qlong redraw) {
    jpatchline *x = line_rec(line);
    if (!x->l_plugged || !x->l_box1)
        return;
    for (qlong i = 0, n = jbox_numoutlets(x->l_box1); i < n; i++)
        if (outlet_at(x->l_box1, i) == x->l_outlet) {
            x->l_outletnum = i;
            rekey(x);
            if (redraw)
                jpatchline_notifychanged(line);
            return;
        }
    error("jpatchline_updateoutletnum: outlet not found");
}

} // extern "C"

namespace qor {

void patchline_report(object *line, qlong kind) {
    if (line && object_classname(line) == gensym("jpatchline"))
        jpatchline_patchlineupdate(line, kind);
}

bool patchline_isplaceholder(object *box) {
    object *held = box ? box_object(box) : nullptr;
    return box && (jbox_get_bogus(box) || (held && jbogus_is(held)));
}

qerr patchline_set_disabled(object *line, object *, qlong argc, atom *argv) {
    jpatchline *x = line_rec(line);
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    const char on = atom_getlong(argv) != 0;
    if (on == x->l_disabled)
        return QERR_NONE;
    x->l_disabled = on;
    if (on) {
        if (x->l_outlet && x->l_inlet)
            outlet_rm(static_cast<outlet *>(x->l_outlet), x->l_inlet);
    } else {
        reenable(x);
    }
    tell_outlet(x);
    return QERR_NONE;
}

} // namespace qor
