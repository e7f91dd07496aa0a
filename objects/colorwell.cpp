/*
** objects/colorwell.cpp
** The least "colorwell" box: its attributes, the "set" message and the
** notifications of an edit of its colour.
*/
#include "objects/colorwell.h"
#include "objects/objects_entries.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/message.h"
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

void well_free(ColorWell *x) { jbox_free(&x->b); }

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

// "picker" (show flag, colour): the system colour panel is reached through
// the colour proxy of the panel hub; until a well holds one, it remembers
// the colour the panel would show.
void well_picker(ColorWell *x, qlong, const jrgba *color) {
    if (color)
        x->pickercolor = *color;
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
