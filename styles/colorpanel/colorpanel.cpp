/*
** styles/colorpanel/colorpanel.cpp
** The colour panel hub. The platform panel reports picks here as
** "colorchanged"; the attached client hears them as notifications, or,
** with no client, the selection of the front patcher window takes the
** colour as one undoable "colorchange". Clients come and go through
** colorpanel_enable, each told "panelattaching" and "paneldetaching".
*/
#include "styles/colorpanel/colorpanel.h"

#include "styles/colorpanel/color_panel_mouse_track_timer.h"
#include "styles/colorpanel/color_selection_source.h"
#include "styles/colorpanel/colorpanel_record.h"
#include "styles/colorpanel/colorproxy.h"
#include "styles/colorpanel/colorselector.h"
#include "styles/styles_hooks.h"

#include "core/classes/class_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "runtime/application/interface/interface.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <vector>

namespace {

// Routes colours between the platform's panel and whoever is using it, through one shared record,
// s_panel. colorpanel_enable sets the client and the colour and can show the panel; picks then
// come back through colorpanel_colorchanged, which passes them to the client or recolours the
// selection. Closing runs through colorpanel_enable again with a null colour, which stops mouse
// tracking and lets the client go. colorpanel_initclass has to come first: until it has made the
// record, the entry points that use s_panel do nothing.
qorclass *s_class = nullptr;
_colorpanel *s_panel = nullptr;

symbol *sym(const char *s) { return gensym(s); }

// Names the object that is to receive the platform panel's reports; null takes the receiver away.
// Like the two helpers below, it does nothing when the hook is not set.
void platform_init(object *receiver) {
    if (auto init = qor::styles_hooks().colorpanel_init)
        init(receiver);
}

void platform_setcolor(const jrgba *colour) {
    if (auto set = qor::styles_hooks().colorpanel_setcolor)
        set(colour);
}

void platform_show(const jrgba *colour) {
    if (auto show = qor::styles_hooks().colorpanel_show)
        show(colour, 1);
}

// The objects of a view's selection attribute, in its order.
void append_selected(object *view, symbol *attr, std::vector<object *> &into) {
    qlong n = 0;
    atom *v = nullptr;
    if (object_attr_getvalueof(view, attr, &n, &v) != QERR_NONE) {
        // The array is the caller's to free, and it is released on the failure path as well in
        // case one was handed back.
        if (v)
            sysmem_freeptr(v);
        return;
    }
    for (qlong i = 0; i < n; ++i)
        if (atom_gettype(v + i) == ATOM_OBJ && atom_getobj(v + i))
            into.push_back(static_cast<object *>(atom_getobj(v + i)));
    if (v)
        sysmem_freeptr(v);
}

// The attribute a pick sets on an object: its own "colorattrname", else
// "color", else what its style map calls "color"; null when none exists.
symbol *colour_attribute(object *o) {
    // The attribute is looked up before it is read, since not every object has a "colorattrname".
    symbol *name = object_attr_get(o, sym("colorattrname"))
                       ? object_attr_getsym(o, sym("colorattrname"))
                       : nullptr;
    if (!name || name == sym(""))
        name = sym("color");
    if (object_attr_get(o, name))
        return name;
    // Also reached when "colorattrname" names an attribute the object does not have. The style
    // map's answer is checked against the object too, so the caller gets a name it can set, or
    // null.
    symbol *styled = object_attr_attrname_forstylemap(o, sym("color"));
    return styled && styled != sym("") && object_attr_get(o, styled) ? styled : nullptr;
}

// The boxes then lines selected in the front window, when it is a
// patcher window; its view through *view.
std::vector<object *> front_selection(object **view) {
    std::vector<object *> targets;
    object *window = interface_gettopnonfloatingwindow();
    // Any other kind of window in front gives an empty list and leaves *view as it was, so callers
    // test the list before they use the view.
    if (!window || object_classname(window) != sym("jwind"))
        return targets;
    auto *owner = static_cast<object *>(object_method(window, sym("getowner")));
    if (!owner || object_classname(owner) != sym("patcherview"))
        return targets;
    append_selected(owner, sym("selectedboxes"), targets);
    append_selected(owner, sym("selectedlines"), targets);
    *view = owner;
    return targets;
}

void recolour_selection(const jrgba *colour) {
    object *view = nullptr;
    std::vector<object *> targets = front_selection(&view);
    if (targets.empty())
        return;
    auto *patcher = static_cast<object *>(object_attr_getobj(view, sym("patcher")));
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    // The targets are marked as being edited before the first change and unmarked after the last,
    // so the flag spans the whole recolouring.
    for (object *o : targets)
        object_attr_setchar(o, sym("editactive"), 1);
    // One transaction around the loop makes the pick a single undo step: three boxes and a line
    // are undone together. began records whether it opened, so that it is ended only if it did.
    const bool began = controller && jpatchercontroller_begintransaction_localized(
                                         controller, sym("colorchange")) == QERR_NONE;
    atom rgba[4];
    atom_setfloat(rgba + 0, colour->red);
    atom_setfloat(rgba + 1, colour->green);
    atom_setfloat(rgba + 2, colour->blue);
    atom_setfloat(rgba + 3, colour->alpha);
    for (object *o : targets) {
        symbol *attr = colour_attribute(o);
        // An object with no colour attribute is passed over, and the rest of the selection is
        // still coloured.
        if (!attr)
            continue;
        if (controller) {
            atom a;
            atom_setobj(&a, o);
            jpatchercontroller_setattr(controller, 1, &a, attr, 0, 4, rgba);
        } else {
            // Without a controller the attribute is set directly, outside any transaction.
            object_attr_setvalueof(o, attr, 4, rgba);
        }
    }
    for (object *o : targets)
        object_attr_setchar(o, sym("editactive"), 0);
    if (began)
        jpatchercontroller_endtransaction(controller);
}

void *colorpanel_alloc() {
    auto *x = static_cast<_colorpanel *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->client = nullptr;
    x->color = jrgba{0, 0, 0, 1};
    x->shown = 0;
    x->tracking = 0;
    x->timer = nullptr;
    return x;
}

void make_instance() {
    auto *x = static_cast<_colorpanel *>(colorpanel_alloc());
    if (!x)
        return;
    // Registered under a unique name so that clients can attach to it and hear its notifications.
    // The pointer kept is the one object_register returns.
    s_panel = static_cast<_colorpanel *>(object_register(sym("nobox"), symbol_unique(), x));
}

} // namespace

namespace qor {

_colorpanel *colorpanel_record() { return s_panel; }

object *colorpanel_getinstance() { return s_panel ? &s_panel->ob : nullptr; }

} // namespace qor

extern "C" {

void colorpanel_initclass(void) {
    if (s_class)
        return;
    // No constructor is given because the one instance comes from make_instance.
    qorclass *c = class_new("colorpanel", nullptr, nullptr, sizeof(_colorpanel), nullptr, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(_colorpanel, obex));
    class_addmethod(c, qor::as_method(colorpanel_colorchanged), "colorchanged", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(colorpanel_panelclosing), "panelclosing", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(colorpanel_notify), "notify", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    // Has to be set before make_instance, because colorpanel_alloc allocates from s_class. It also
    // makes a second call return at the top.
    s_class = c;
    colorproxy_initclass();
    colorselector_initclass();
    make_instance();
}

// A null colour means let go; a colour means take over, with or without showing the panel. The
// result is 0 on every path, so it tells the caller nothing.
qlong colorpanel_enable(object *proxy, const jrgba *colour, qlong show) {
    _colorpanel *x = s_panel;
    if (!x)
        return 0;
    if (!colour) {
        // Tracking stops whichever proxy asks. The timer object is kept, to be used again by the
        // next gesture.
        if (x->tracking) {
            if (x->timer) {
                x->timer->stopTimer();
                x->timer->tracking = 0;
            }
            x->tracking = 0;
        }
        // Only the current client can detach itself. If B has replaced A, a late release from A
        // leaves B attached.
        if (proxy && proxy == x->client) {
            object_notify(x, sym("paneldetaching"), nullptr);
            object_detach_byptr(proxy, x);
            x->client = nullptr;
        }
        return 0;
    }
    if (proxy != x->client) {
        if (object *old = x->client) {
            // The old client is told while it is still attached, otherwise it would miss the
            // message; for the same reason the new one is attached before "panelattaching" goes
            // out. When B replaces A, A hears "paneldetaching", and then B hears "panelattaching".
            // A null proxy just drops the old client, and later picks go to the selection.
            object_notify(x, sym("paneldetaching"), nullptr);
            object_detach_byptr(old, x);
        }
        x->client = proxy;
        if (proxy) {
            object_attach_byptr(proxy, x);
            object_notify(x, sym("panelattaching"), nullptr);
        }
    }
    x->color = *colour;
    // Without show, the platform panel gets the new colour but is neither given a receiver nor
    // opened.
    if (!show) {
        platform_setcolor(&x->color);
        return 0;
    }
    platform_init(&x->ob);
    platform_show(&x->color);
    x->shown = 1;
    return 0;
}

void colorpanel_colorchanged(object *panel, const jrgba *colour) {
    auto *x = reinterpret_cast<_colorpanel *>(panel);
    if (!x || !colour)
        return;
    // Listeners get a pointer to this copy, so the caller's const colour can't be changed through
    // the notification.
    jrgba picked = *colour;
    if (x->client) {
        object_notify(x, sym("colorchanged"), &picked);
        return;
    }
    recolour_selection(&picked);
}

void colorpanel_panelclosing(object *panel) {
    auto *x = reinterpret_cast<_colorpanel *>(panel);
    // The shown flag makes a repeated close harmless, such as a "free" notification after the
    // panel has already closed.
    if (!x || !x->shown)
        return;
    // The receiver is withdrawn before the client is detached, so the platform is no longer aimed
    // at this record while the client leaves.
    platform_init(nullptr);
    // Passing the current client satisfies the test in colorpanel_enable that guards detaching.
    // With no client, the call just ends any tracking.
    colorpanel_enable(x->client, nullptr, 0);
    x->shown = 0;
}

// The sender is not looked at: a "free" from anything the panel listens to counts as the panel
// closing.
void colorpanel_notify(object *panel, symbol *, symbol *msg, void *, void *) {
    if (msg == sym("free"))
        colorpanel_panelclosing(panel);
}

void colorpanel_startmousetracktimer(object *panel) {
    auto *x = reinterpret_cast<_colorpanel *>(panel);
    if (!x)
        return;
    // Made at the first gesture and reused afterwards.
    if (!x->timer)
        x->timer = new qor::ColorPanelMouseTrackTimer();
    x->timer->owner = x;
    // Two flags are raised: the timer's, which its tick clears when the button comes up, and the
    // record's below, which that tick leaves set and colorpanel_enable clears when given a null
    // colour.
    x->timer->tracking = 1;
    // A tick every 100 ms means a release is noticed about a tenth of a second late at most, as
    // long as the message loop is free.
    x->timer->startTimer(100);
    x->tracking = 1;
}

void colorpanel_notify_selection_changed(qor::ColorSelectionSource *canvas) {
    _colorpanel *x = s_panel;
    // A client's colour takes precedence over the selection's, so the panel follows the canvas
    // only while it is shown and has no client.
    if (!x || !x->shown || x->client || !canvas)
        return;
    // Works on a copy, so the record and the platform panel change only when the canvas has a
    // selection to report.
    jrgba colour = x->color;
    if (!canvas->getColorOfSelection(&colour))
        return;
    x->color = colour;
    platform_setcolor(&x->color);
}

} // extern "C"
