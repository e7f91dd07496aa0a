/*
** objects/widgets/colorwell.cpp
** The least "colorwell" box: its attributes, the "set" message and the
** notifications of an edit of its colour; shown, it paints its colour and
** a click opens the colour pop-up under it, which a click elsewhere in the
** window closes; the system colour panel reaches it through a colour proxy.
*/
#include "objects/widgets/colorwell.h"
#include "objects/objects_entries.h"

#include "boxes/base/box_from_dictionary.h"
#include "styles/colorpanel/colorproxy.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

struct ColorWell {
    jbox b;
    symbol *colorattrname; // the attribute of the object whose colour it edits
    symbol *captiontext;
    symbol *dragrole;
    char isfillattr;
    char hidden; // made to carry a pop-up, never shown
    char preview;
    char draggable;
    char filltype; // 0 solid, 1 gradient: what the pop-up's fill-mode menu chose
    symbol *stylemapname;
    jrgba color1;
    jrgba color2;
    jrgba pickercolor; // the colour the system panel last picked for the well
    t_fillspec fill;
    qlong popupoffset; // pixels between the well and its pop-up
    object *popup;     // the open pop-up, heard until it goes
    object *popupview; // the view holding the pop-up's click screen
    object *proxy;     // the system colour panel's link, made at first use
};

constexpr qlong kBoxFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH;
constexpr qlong kClassBoxFlags = JBOX_COLOR;

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

void init(jbox *b) {
    auto *x = reinterpret_cast<ColorWell *>(b);
    x->colorattrname = x->captiontext = x->dragrole = x->stylemapname = sym("");
    x->preview = 1;
}

void *well_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init);
}

// The click screen goes with the pop-up; the view is forgotten with it.
void forget_popup(ColorWell *x) {
    if (object *view = x->popupview) {
        x->popupview = nullptr;
        object_method(view, sym("removeclickscreen"));
        object_detach_byptr(x, view);
    }
    if (object *popup = x->popup) {
        x->popup = nullptr;
        object_detach_byptr(x, popup);
    }
}

void well_free(ColorWell *x) {
    if (object *popup = x->popup) {
        forget_popup(x);
        object_free(popup);
    }
    if (x->proxy)
        object_free(x->proxy);
    jbox_free(&x->b);
}

// "set" fill, store, notify: the fill is kept when asked, and announced
// as "colorchanged" when asked.
void well_set(ColorWell *x, const t_fillspec *fill, qlong store, qlong notify) {
    if (!fill)
        return;
    if (store) {
        x->fill = *fill;
        jbox_set_color(&x->b.b_ob, &fill->color);
        x->filltype = fill->gradient ? 1 : 0;
        x->color1 = fill->color1;
        x->color2 = fill->color2;
    }
    if (notify)
        object_notify(x, sym("colorchanged"), const_cast<t_fillspec *>(fill));
}

// The fill the well's attributes describe now.
t_fillspec current_fill(ColorWell *x) {
    t_fillspec f = x->fill;
    f.gradient = x->filltype ? 1 : 0;
    object_attr_getjrgba(x, sym("color"), &f.color);
    f.color1 = x->color1;
    f.color2 = x->color2;
    if (!f.gradient)
        f.color1 = f.color2 = f.color;
    return f;
}

// "get" (fill out).
void well_get(ColorWell *x, t_fillspec *fill) {
    if (fill)
        *fill = current_fill(x);
}

// "updatecolor" (colour): an editor changed the well's attributes; the
// fill they make is stored and reaches the attached objects.
void well_updatecolor(ColorWell *x, const jrgba *) {
    x->fill = current_fill(x);
    object_notify(x, sym("colorchange"), &x->fill);
}

// What the system colour panel picks: a gesture's first pick opens one
// transaction of the attached objects, its last closes it.
void panel_picked(void *owner, qlong phase, jrgba *color) {
    auto *x = static_cast<ColorWell *>(owner);
    if (phase == 1)
        colorwell_begintransaction(&x->b.b_ob);
    if (color && phase >= 1 && phase <= 3) {
        x->pickercolor = *color;
        object_attr_setjrgba(x, sym("color"), color);
        well_updatecolor(x, color);
    }
    if (phase == 3)
        colorwell_endtransaction(&x->b.b_ob);
}

// "picker" (show flag, colour): the panel shows the colour being edited,
// and opens for it when asked.
void well_picker(ColorWell *x, qlong show, const jrgba *color) {
    if (!color)
        return;
    x->pickercolor = *color;
    if (!x->proxy)
        x->proxy = colorproxy_new(panel_picked, x);
    if (x->proxy)
        colorproxy_enable(x->proxy, color, show);
}

// "paint" (view): the colour, or the gradient of a fill, inside a grey
// frame.
void well_paint(ColorWell *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const t_fillspec f = current_fill(x);
    if (f.gradient) {
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, r.width, 0);
        jgraphics_pattern_add_color_stop_rgba(p, 0, f.color1.red, f.color1.green, f.color1.blue, f.color1.alpha);
        jgraphics_pattern_add_color_stop_rgba(p, 1, f.color2.red, f.color2.green, f.color2.blue, f.color2.alpha);
        jgraphics_set_source(g, p);
        jgraphics_pattern_destroy(p);
    } else {
        jgraphics_set_source_jrgba(g, &f.color);
    }
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    const jrgba frame{0.5, 0.5, 0.5, 1};
    jgraphics_set_source_jrgba(g, &frame);
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
}

// "mousedown" (view, point, modifiers): the pop-up opens under the well;
// while it is open the click that would reach the well closes it first.
void well_mousedown(ColorWell *x, object *view, qpt, qlong) {
    if (x->popup || x->hidden || !view)
        return;
    qrect r{};
    double left = 0, top = 0, right = 0, bottom = 0;
    if (jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE ||
        patcherview_canvas_to_screen(view, r.x, r.y, &left, &top) != QERR_NONE ||
        patcherview_canvas_to_screen(view, r.x + r.width, r.y + r.height, &right, &bottom) != QERR_NONE)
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
    object_attach_byptr_register(x, view, sym("nobox"));
    atom show[6];
    atom_setobj(show, popup);
    atom_setobj(show + 1, view);
    atom_setfloat(show + 2, left);
    atom_setfloat(show + 3, top);
    atom_setfloat(show + 4, right - left);
    atom_setfloat(show + 5, bottom - top);
    object_method_typed(popup, sym("show"), 6, show, nullptr);
    if (x->popup)
        object_method(view, sym("addclickscreen"), popup, nullptr, nullptr, nullptr, nullptr);
}

void *well_notify(ColorWell *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("free") && sender && (sender == x->popup || sender == x->popupview)) {
        if (sender == x->popupview) {
            object_detach_byptr(x, x->popupview);
            x->popupview = nullptr;
        }
        forget_popup(x);
        return nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// "colornotify" (symbol): an editor's begin or end of a gesture.
void well_colornotify(ColorWell *x, symbol *what) {
    if (what)
        object_notify(x, what, nullptr);
}

void add_rgba(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           static_cast<qlong>(offset)));
    class_attr_addattr_parse(c, sym(name), sym("style"), sym("symbol"), 0, "rgba");
}

void add_attr(qorclass *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, nullptr, static_cast<qlong>(offset)));
}

void make_class() {
    qorclass *c = class_new("colorwell", qor::as_method(well_new), qor::as_method(well_free), sizeof(ColorWell),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    class_addmethod(c, qor::as_method(well_set), "set", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(well_get), "get", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(well_updatecolor), "updatecolor", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(well_picker), "picker", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(well_colornotify), "colornotify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(well_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(well_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(well_notify), "notify", ATOM_CANT, 0);
    add_attr(c, "filltype", "char", offsetof(ColorWell, filltype));
    add_attr(c, "stylemapname", "symbol", offsetof(ColorWell, stylemapname));
    add_rgba(c, "color1", offsetof(ColorWell, color1));
    add_rgba(c, "color2", offsetof(ColorWell, color2));
    add_rgba(c, "pickercolor", offsetof(ColorWell, pickercolor));
    add_attr(c, "colorattrname", "symbol", offsetof(ColorWell, colorattrname));
    add_attr(c, "captiontext", "symbol", offsetof(ColorWell, captiontext));
    add_attr(c, "dragrole", "symbol", offsetof(ColorWell, dragrole));
    add_attr(c, "isfillattr", "char", offsetof(ColorWell, isfillattr));
    add_attr(c, "hidden", "char", offsetof(ColorWell, hidden));
    add_attr(c, "preview", "char", offsetof(ColorWell, preview));
    add_attr(c, "draggable", "char", offsetof(ColorWell, draggable));
    add_attr(c, "popupoffset", "long", offsetof(ColorWell, popupoffset));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 20. 20.");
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
    auto *x = reinterpret_cast<ColorWell *>(well);
    *fill = x->fill;
}

void colorwell_endtransaction(object *well) {
    if (well)
        object_notify(well, sym("colorwell_endtransaction"), nullptr);
}

} // extern "C"
