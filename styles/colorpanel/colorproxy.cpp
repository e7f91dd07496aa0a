/*
** styles/colorpanel/colorproxy.cpp
** The colour proxy and its gesture framing: a change after the end of a
** gesture begins a new one; the mouse-track timer started by the first
** change ends it when the button comes up; detaching ends any gesture
** under way before the client hears that it is detached.
*/
#include "styles/colorpanel/colorproxy.h"

#include "styles/colorpanel/colorpanel.h"
#include "styles/colorpanel/colorpanel_record.h"
#include "styles/styles_hooks.h"

#include "core/classes/class_record.h"
#include "runtime/application/application_record.h"

#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>

namespace {

// Turns the hub's notifications into numbered gesture phases for one owner callback. Requests go
// out through colorpanel_enable, and the hub's answers come back to colorproxy_notify, where the
// proxy's state picks the phase to hand on. colorproxy_setcolor takes a shorter way and writes the
// shared panel record itself. The class has to be registered before colorproxy_new can make a
// proxy.
qorclass *s_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }

_colorproxy *rec(object *x) { return reinterpret_cast<_colorproxy *>(x); }

void call(_colorproxy *x, qlong phase, jrgba *colour) {
    // The callback may be null; the gesture state in colorproxy_notify still advances.
    if (x->callback)
        x->callback(x->owner, phase, colour);
}

} // namespace

extern "C" {

void colorproxy_initclass(void) {
    if (s_class)
        return;
    qorclass *c = class_new("colorproxy", nullptr, qor::as_method(colorproxy_free),
                            sizeof(_colorproxy), nullptr, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(_colorproxy, obex));
    class_addmethod(c, qor::as_method(colorproxy_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(colorproxy_enable), "enable", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
}

object *colorproxy_new(colorproxy_callback callback, void *owner) {
    if (!s_class)
        return nullptr;
    auto *x = static_cast<_colorproxy *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->callback = callback;
    x->owner = owner;
    x->state = 1;
    return &x->ob;
}

qlong colorproxy_enable(object *proxy, const jrgba *colour, qlong show) {
    if (g_qor_testing_dialogsuppress)
        return 0;
    return colorpanel_enable(proxy, colour, show);
}

void colorproxy_setcolor(object *proxy, const jrgba *colour) {
    _colorpanel *panel = qor::colorpanel_record();
    // The panel record has one colour for all proxies, so a proxy that is not the client must not
    // overwrite it.
    if (!panel || !proxy || !colour || proxy != panel->client)
        return;
    panel->color = *colour;
    if (auto set = qor::styles_hooks().colorpanel_setcolor)
        set(&panel->color);
}

// Calls the hub directly because colorproxy_enable returns early while dialogs are suppressed,
// which would leave the hub's client pointing at a freed proxy.
void colorproxy_free(object *proxy) { colorpanel_enable(proxy, nullptr, 0); }

void colorproxy_notify(object *proxy, symbol *, symbol *msg, void *, void *data) {
    _colorproxy *x = rec(proxy);
    if (msg == sym("panelattaching")) {
        x->state = 1;
    } else if (msg == sym("colorchanged")) {
        // Colour, colour, mouse up, colour thus gives phases 1, 2, 3, 1.
        if (x->state == 3)
            x->state = 1;
        call(x, x->state, static_cast<jrgba *>(data));
        // Moving to state 2 only after the callback lets the first pick go out as phase 1, and
        // starts the timer once per gesture.
        if (x->state == 1) {
            colorpanel_startmousetracktimer(qor::colorpanel_getinstance());
            x->state = 2;
        }
    } else if (msg == sym("colormouseup")) {
        if (x->state == 1 || x->state == 2) {
            call(x, 3, nullptr);
            x->state = 3;
        }
    } else if (msg == sym("paneldetaching")) {
        // In states 1 and 3 no gesture is open, so phase 4 goes out alone.
        if (x->state == 2) {
            call(x, 3, nullptr);
            x->state = 3;
        }
        call(x, 4, nullptr);
    }
}

} // extern "C"
