/*
** objects/widgets/colorwell.cpp
** The "colorwell" box: a colour swatch that edits a colour or a fill for
** its owner without ever writing the owner's attribute: it reports what
** is chosen by notifications its clients turn into edits. A click opens
** the colour pop-up under it (and a click while it is open closes it, the
** release of that click not opening it again within 500 ms); "picker"
** points the system colour panel at it through a colour proxy; it shows a
** caption while the pointer rests on it and can be dragged as a colour.
** Its view is the ColorWellComponent.
*/
#include "objects/widgets/colorwell.h"
#include "objects/objects_entries.h"
#include "objects/widgets/color_well_component.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "styles/colorpanel/colorproxy.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace {

struct ColorWell {
    jbox b;
    symbol *colorattrname; // also "label": the owner attribute it stands for
    qlong popupoffset;
    double popupclosetime;
    symbol *preview;
    jrgba bgcolor;
    char draggable;
    symbol *dragrole;
    char isfillattr;
    jrgba pickercolor; // the colour the system panel last picked
    t_fillspec fill;   // "filltype", "color", "color1", "color2", "angle", "proportion"
    symbol *captiontext;
    object *captionview;
    object *popup;
    symbol *stylemapname;
    char enable;
    object *caption;
    object *proxy;     // the colour panel's link, made at first use
    qrect sentrect;    // the box's rectangle last sent to the pop-up
    object *view;      // attached while shown
    object *popupview; // the view holding the pop-up's click screen
    ColorWellComponent *component; // the last view's, which owns it
};

constexpr qlong kBoxFlags = 0x43; // first inlet drawn, no box drawn, grows both ways

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

using qor::as_method;

void init(jbox *b) {
    auto *x = reinterpret_cast<ColorWell *>(b);
    x->colorattrname = sym("color");
    x->popupoffset = 4;
    x->preview = x->dragrole = x->captiontext = x->stylemapname = sym("");
    x->enable = 1;
    x->fill.color = {0, 0, 0, 1};
    x->caption = static_cast<object *>(object_new_typed(sym("nobox"), sym("caption"), 0, nullptr));
}

void *well_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init);
}

void highlight(ColorWell *x, bool on) {
    if (x->component)
        x->component->setHighlight(on);
}

// The proxy goes when the pop-up closes and with the box.
void free_proxy(ColorWell *x) {
    if (object *proxy = x->proxy) {
        x->proxy = nullptr;
        colorproxy_enable(proxy, nullptr, 0);
        object_free(proxy);
    }
}

// The click screen goes with the pop-up; the view is forgotten with it.
void forget_popup(ColorWell *x) {
    if (object *view = x->popupview) {
        x->popupview = nullptr;
        object_method(view, sym("removeclickscreen"));
        if (view != x->view)
            object_detach_byptr(x, view);
    }
    if (object *popup = x->popup) {
        x->popup = nullptr;
        object_detach_byptr(x, popup);
    }
}

// The time a pop-up closed, on the clock of the pointer's events: the
// release that follows the click closing it compares with it.
double close_time() {
    const juce::Time down = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();
    return down.toMilliseconds() > 0 ? double(down.toMilliseconds()) : double(systime_datetime_milliseconds());
}

void popup_gone(ColorWell *x) {
    forget_popup(x);
    object_attr_setfloat(x, sym("popupclosetime"), close_time());
    free_proxy(x);
}

void well_free(ColorWell *x) {
    free_proxy(x);
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (object *popup = x->popup) {
        forget_popup(x);
        object_free(popup);
    }
    if (x->caption)
        object_free(x->caption);
    x->caption = nullptr;
    jbox_free(&x->b);
}

// The box's rectangle in the view, its origin on the screen.
bool global_rect(ColorWell *x, object *view, qrect *out) {
    qrect r{};
    double sx = 0, sy = 0;
    if (!view || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE ||
        patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy) != QERR_NONE)
        return false;
    *out = {sx, sy, r.width, r.height};
    return true;
}

// "showpopup": closes an open pop-up, else opens one under the box.
void well_showpopup(ColorWell *x) {
    if (object *popup = x->popup) {
        forget_popup(x);
        object_free(popup);
        return;
    }
    object *patcher = jbox_get_patcher(&x->b.b_ob);
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    qrect screen{};
    if (!global_rect(x, view, &screen))
        return;
    atom args[3];
    atom_setobj(args, x);
    atom_setlong(args + 1, x->popupoffset);
    atom_setlong(args + 2, x->isfillattr ? 11 : 3);
    auto *popup = static_cast<object *>(object_new_typed(sym("nobox"), sym("colorpopup"), 3, args));
    if (!popup)
        return;
    // Both are heard: the pop-up's going removes the click screen, the
    // view's going leaves nothing to remove it from.
    x->popup = popup;
    object_attach_byptr_register(x, popup, sym("nobox"));
    x->popupview = view;
    if (view != x->view)
        object_attach_byptr_register(x, view, sym("nobox"));
    jbox_get_rect_for_view(&x->b.b_ob, view, &x->sentrect);
    // The pop-up places itself by the view in the second place: the view
    // stands there while no caption view is given.
    atom show[6];
    atom_setobj(show, view);
    atom_setobj(show + 1, x->captionview ? x->captionview : view);
    atom_setfloat(show + 2, screen.x);
    atom_setfloat(show + 3, screen.y);
    atom_setfloat(show + 4, screen.width);
    atom_setfloat(show + 5, screen.height);
    object_method_typed(popup, sym("show"), 6, show, nullptr);
    if (!x->popup)
        return;
    object_notify(x, sym("popupshowing"), nullptr);
    highlight(x, true);
    object_method(view, sym("addclickscreen"), popup, nullptr, nullptr, nullptr, nullptr);
}

void change_callback(void *owner, qlong kind, jrgba *colour) {
    auto *x = static_cast<ColorWell *>(owner);
    if (kind == 4) {
        object_notify(x, sym("colorwell_stop"), nullptr);
        highlight(x, false);
        // Dropped only: the panel is letting go of it already.
        x->proxy = nullptr;
        return;
    }
    if (kind == 1)
        object_notify(x, sym("colorwell_begintransaction"), nullptr);
    else if (kind == 3)
        object_notify(x, sym("colorwell_endtransaction"), nullptr);
    if (colour) {
        atom a[4];
        atom_setfloat(a, colour->red);
        atom_setfloat(a + 1, colour->green);
        atom_setfloat(a + 2, colour->blue);
        atom_setfloat(a + 3, colour->alpha);
        object_attr_setvalueof(x, sym("pickercolor"), 4, a);
    }
}

// "picker" (flags, colour or none): the system colour panel edits this well.
void well_picker(ColorWell *x, qlong flags, const jrgba *colour) {
    if (!x->proxy)
        x->proxy = colorproxy_new(change_callback, x);
    if (!x->proxy)
        return;
    const jrgba start = colour ? *colour : x->fill.color;
    colorproxy_enable(x->proxy, &start, flags);
    highlight(x, true);
}

void show_fill(ColorWell *x, const t_fillspec &fill) {
    if (x->component)
        x->component->setFill(fill);
}

// "set" (fill, store flag, notify flag).
void well_set(ColorWell *x, const t_fillspec *fill, qlong store, qlong notify) {
    if (!fill)
        return;
    show_fill(x, *fill);
    if (store) {
        x->fill = *fill;
        jbox_redraw(&x->b);
    }
    if (notify)
        object_notify(x, sym("colorchanged"), nullptr);
}

void well_get(ColorWell *x, t_fillspec *fill) {
    if (fill)
        *fill = x->fill;
}

// "updatecolor" (colour): an editor changed the well's attributes.
void well_updatecolor(ColorWell *x, const jrgba *colour) {
    show_fill(x, x->fill);
    object_notify(x, sym("colorchange"), &x->fill);
    if (x->proxy && colour)
        colorproxy_setcolor(x->proxy, colour);
}

void well_colornotify(ColorWell *x, symbol *what) {
    if (what)
        object_notify(x, what, nullptr);
}

void well_showcaption(ColorWell *x) {
    if (!x->caption || !x->captiontext || !x->captiontext->name[0])
        return;
    qrect box{}, view{};
    object_attr_get_rect(x, sym("patching_rect"), &box);
    if (x->view)
        object_attr_get_rect(x->view, sym("rect"), &view);
    qrect r{box.x + view.x, box.y + view.y, box.width, view.height - box.y};
    jrgba background = {0, 0, 0, 1};
    jcolor_getcolor(sym("formatpalette_background"), &background, nullptr);
    object_method(x->caption, sym("show"), x->captionview, &r, x->captiontext->name, nullptr, &background,
                  nullptr, nullptr);
}

void well_hidecaption(ColorWell *x) {
    if (x->caption)
        object_method(x->caption, sym("hide"));
}

symbol *changed_attr(void *data) {
    return data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
}

void *well_notify(ColorWell *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("free")) {
        highlight(x, false);
        if (sender && sender == x->popup) {
            popup_gone(x);
            return nullptr;
        }
        if (sender && sender == x->popupview) {
            x->popupview = nullptr;
            forget_popup(x);
        }
        if (sender && sender == x->view)
            x->view = nullptr;
    } else if (msg == sym("popuphiding") && sender && sender == x->popup) {
        highlight(x, false);
        popup_gone(x);
        jbox_redraw(&x->b);
        return nullptr;
    } else if (msg == sym("attr_modified") && x->popup) {
        symbol *name = changed_attr(data);
        if ((name == sym("rect") || name == sym("visiblecanvasrect")) && sender == x->popupview) {
            qrect r{};
            qrect screen{};
            if (jbox_get_rect_for_view(&x->b.b_ob, x->popupview, &r) == QERR_NONE && r.x != x->sentrect.x &&
                global_rect(x, x->popupview, &screen)) {
                x->sentrect = r;
                atom a[4];
                atom_setfloat(a, screen.x);
                atom_setfloat(a + 1, screen.y);
                atom_setfloat(a + 2, screen.width);
                atom_setfloat(a + 3, screen.height);
                object_method_typed(x->popup, sym("updateviewrect"), 4, a, nullptr);
            }
        } else if (name == sym("color") && sender == x) {
            object_notify(x, sym("colorchanged"), nullptr);
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void well_newpatcherview(ColorWell *x, object *view) {
    auto *c = new (std::nothrow) ColorWellComponent(&x->b.b_ob);
    if (!c)
        return;
    c->setVisible(true);
    object_method(view, sym("setcontainedcomponent"), x, c);
    x->component = c;
}

// The view deletes the component with the box's component.
void well_freepatcherview(ColorWell *x, object *) { x->component = nullptr; }

void well_vis(ColorWell *x, object *view) {
    if (x->view == view)
        return;
    if (x->view && x->view != x->popupview)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view && view != x->popupview)
        object_attach_byptr_register(x, view, sym("nobox"));
}

void well_invis(ColorWell *x, object *view) {
    if (!view || view != x->view)
        return;
    if (view != x->popupview)
        object_detach_byptr(x, view);
    x->view = nullptr;
}

// A new colour repaints the swatch of every view.
qerr set_color(ColorWell *x, jrgba *field, qlong argc, atom *argv) {
    if (argc < 3 || !argv)
        return QERR_NONE;
    *field = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
              argc > 3 ? atom_getfloat(argv + 3) : 1.0};
    show_fill(x, x->fill);
    jbox_redraw(&x->b);
    return QERR_NONE;
}

qerr set_fill_color(ColorWell *x, void *, qlong argc, atom *argv) { return set_color(x, &x->fill.color, argc, argv); }
qerr set_fill_color1(ColorWell *x, void *, qlong argc, atom *argv) { return set_color(x, &x->fill.color1, argc, argv); }
qerr set_fill_color2(ColorWell *x, void *, qlong argc, atom *argv) { return set_color(x, &x->fill.color2, argc, argv); }

void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method setter = nullptr) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, setter, qlong(offset)));
}

void add_rgba(qorclass *c, const char *name, size_t offset, method setter = nullptr, bool paint = true) {
    class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr, setter, 0, qlong(offset)));
    class_attr_addattr_parse(c, sym(name), sym("style"), sym("symbol"), 0, "rgba");
    if (paint)
        class_attr_addattr_parse(c, sym(name), sym("paint"), sym("long"), 0, "1");
}

void make_class() {
    qorclass *c = class_new("colorwell", as_method(well_new), as_method(well_free), sizeof(ColorWell), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(well_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_vis), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_invis), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_showpopup), "showpopup", 0);
    class_addmethod(c, as_method(well_picker), "picker", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_updatecolor), "updatecolor", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_set), "set", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_get), "get", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_colornotify), "colornotify", ATOM_CANT, 0);
    class_addmethod(c, as_method(well_showcaption), "showcaption", 0);
    class_addmethod(c, as_method(well_hidecaption), "hidecaption", 0);
    class_addmethod(c, as_method(well_notify), "notify", ATOM_CANT, 0);
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    add_attr(c, "colorattrname", "symbol", offsetof(ColorWell, colorattrname));
    add_attr(c, "popupoffset", "long", offsetof(ColorWell, popupoffset));
    add_attr(c, "popupclosetime", "float64", offsetof(ColorWell, popupclosetime));
    add_attr(c, "preview", "symbol", offsetof(ColorWell, preview));
    add_rgba(c, "bgcolor", offsetof(ColorWell, bgcolor));
    add_attr(c, "draggable", "char", offsetof(ColorWell, draggable));
    add_attr(c, "dragrole", "symbol", offsetof(ColorWell, dragrole));
    add_attr(c, "filltype", "char", offsetof(ColorWell, fill) + offsetof(t_fillspec, gradient));
    add_attr(c, "isfillattr", "char", offsetof(ColorWell, isfillattr));
    add_rgba(c, "pickercolor", offsetof(ColorWell, pickercolor));
    add_rgba(c, "color", offsetof(ColorWell, fill) + offsetof(t_fillspec, color), as_method(set_fill_color));
    add_rgba(c, "color1", offsetof(ColorWell, fill) + offsetof(t_fillspec, color1), as_method(set_fill_color1));
    add_rgba(c, "color2", offsetof(ColorWell, fill) + offsetof(t_fillspec, color2), as_method(set_fill_color2));
    add_attr(c, "proportion", "float64", offsetof(ColorWell, fill) + offsetof(t_fillspec, proportion));
    add_attr(c, "angle", "float64", offsetof(ColorWell, fill) + offsetof(t_fillspec, angle));
    add_attr(c, "captiontext", "symbol", offsetof(ColorWell, captiontext));
    add_attr(c, "captionview", "object", offsetof(ColorWell, captionview));
    add_attr(c, "label", "symbol", offsetof(ColorWell, colorattrname));
    add_attr(c, "popup", "object", offsetof(ColorWell, popup));
    add_attr(c, "stylemapname", "symbol", offsetof(ColorWell, stylemapname));
    add_attr(c, "enable", "char", offsetof(ColorWell, enable));
    class_attr_addattr_parse(c, sym("enable"), sym("paint"), sym("long"), 0, "1");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" {

void colorwell_initclass(void) { std::call_once(g_once, make_class); }

void colorwell_begintransaction(object *well) {
    if (well)
        object_notify(well, sym("colorwell_begintransaction"), nullptr);
}

void colorwell_change(object *well, const t_fillspec *fill) {
    if (well && fill)
        object_notify(well, sym("colorchange"), const_cast<t_fillspec *>(fill));
}

void colorwell_getfill(object *well, t_fillspec *fill) {
    if (!fill)
        return;
    *fill = t_fillspec{};
    if (!well || !g_class || object_classname(well) != sym("colorwell"))
        return;
    *fill = reinterpret_cast<ColorWell *>(well)->fill;
}

void colorwell_endtransaction(object *well) {
    if (well)
        object_notify(well, sym("colorwell_endtransaction"), nullptr);
}

} // extern "C"
