/*
** boxes/lines/patchline_wiretap.cpp
** A patch line's watchpoint: adding, updating, disabling and removing it
** through "wiretap_info" and the line's messages, following the line's
** connection as it is plugged in and out, writing its number and flags
** with the line, and passing its new messages on to the views.
*/
#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_record.h"
#include "boxes/watchpoints/wiretap.h"
#include "boxes/watchpoints/wiretap_internal.h"

#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

using qor::line_rec;

object *end_object(object *box) { return box ? jbox_get_object(box) : nullptr; }

void tell(jpatchline *x, const char *what) {
    if (x->l_patcher)
        jpatcher_linenotify(x->l_patcher, &x->l_ob, gensym(what));
}

void *addwiretap_msg(object *line, qlong id, qlong flags) {
    jpatchline_addwiretap(line, id, flags);
    return nullptr;
}

// A new message on the watched connection: views fetch it. Without a
// view nothing would repaint, so nothing is asked (the monitor's thread
// then allocates nothing here).
void *line_notify(object *line, symbol *, symbol *msg, void *sender, void *data) {
    jpatchline *x = line_rec(line);
    static symbol *const modified = gensym("attr_modified");
    if (msg != modified || (sender != line && sender != x->l_wiretap) ||
        data != qor::wiretap_lastmessage_attr())
        return nullptr;
    if (x->l_patcher && jpatcher_hasvisibleview(x->l_patcher))
        tell(x, "watchpoint_gotmessage");
    return nullptr;
}

} // namespace

namespace qor {

void patchline_wiretap_methods(qorclass *c) {
    class_addmethod(c, as_method(addwiretap_msg), "addwiretap", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatchline_removewiretap), "removewiretap", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatchline_disablewiretap), "disablewiretap", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_notify), "notify", ATOM_CANT, 0);
}

void patchline_wiretap_unbind(object *line) {
    jpatchline *x = line_rec(line);
    if (x->l_wiretap)
        wiretap_bind(x->l_wiretap, nullptr, nullptr, nullptr, nullptr);
}

void patchline_wiretap_plugged(object *line) {
    jpatchline *x = line_rec(line);
    if (x->l_watchpoint_id || x->l_watchpoint_flags)
        jpatchline_addwiretap(line, x->l_watchpoint_id, x->l_watchpoint_flags);
}

} // namespace qor

extern "C" {

void jpatchline_addwiretap(object *line, qlong id, qlong flags) {
    jpatchline *x = line_rec(line);
    if (!x)
        return;
    x->l_watchpoint_id = id;
    x->l_watchpoint_flags = flags;
    if (x->l_wiretap) {
        // Plugged in again: the connection may join other objects now.
        if (x->l_outlet && x->l_inlet && !x->l_disabled)
            wiretap_bind(x->l_wiretap, static_cast<outlet *>(x->l_outlet), x->l_inlet,
                         end_object(x->l_box1), end_object(x->l_box2));
        wiretap_setflags(x->l_wiretap, flags);
        jpatchline_notifychanged(line);
        return;
    }
    if (!x->l_outlet || !x->l_inlet || !x->l_box1 || !x->l_box2 || x->l_disabled)
        return;
    object *tap = wiretap_new(static_cast<outlet *>(x->l_outlet), end_object(x->l_box1),
                              end_object(x->l_box2), x->l_inlet, x->l_patcher, line, id, flags);
    if (!tap)
        return;
    x->l_wiretap = tap;
    x->l_watchpoint_id = wiretap_get_id(tap);
    object_attach_byptr_register(line, tap, gensym("nobox"));
    tell(x, "addwiretap");
}

void jpatchline_removewiretap(object *line) {
    jpatchline *x = line_rec(line);
    if (!x)
        return;
    x->l_watchpoint_id = 0;
    x->l_watchpoint_flags = 0;
    if (object *tap = x->l_wiretap) {
        x->l_wiretap = nullptr;
        object_detach_byptr(line, tap);
        wiretap_remove(tap);
        wiretap_free(tap);
    }
    tell(x, "removewiretap");
}

void jpatchline_disablewiretap(object *line) {
    jpatchline *x = line_rec(line);
    if (!x)
        return;
    if (x->l_wiretap) {
        wiretap_setflags(x->l_wiretap, 0);
        x->l_watchpoint_flags = 0;
    }
    jpatchline_notifychanged(line);
}

void jpatchline_appendwiretap(object *line, dictionary *d) {
    jpatchline *x = line_rec(line);
    if (!x || !d)
        return;
    qlong id = x->l_watchpoint_id, flags = x->l_watchpoint_flags;
    if (x->l_wiretap) {
        id = wiretap_get_id(x->l_wiretap);
        flags = wiretap_get_flags(x->l_wiretap);
    }
    // A line whose ends hold no object yet keeps the pair it was given.
    if (!x->l_wiretap && !id && !flags)
        return;
    dictionary_appendlong(d, gensym("watchpoint_id"), id);
    dictionary_appendlong(d, gensym("watchpoint_flags"), flags);
}

} // extern "C"
