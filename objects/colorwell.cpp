/*
** objects/colorwell.cpp
** The least "colorwell" box: its attributes, the "set" message and the
** notifications of an edit of its colour.
*/
#include "objects/colorwell.h"
#include "objects/objects_entries.h"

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
    t_fillspec fill;
};

constexpr qlong kBoxFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH;
constexpr qlong kClassBoxFlags = JBOX_COLOR;

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

void *well_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<ColorWell *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    x->colorattrname = x->captiontext = x->dragrole = sym("");
    x->preview = 1;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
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
    }
    if (notify)
        object_notify(x, sym("colorchanged"), const_cast<t_fillspec *>(fill));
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
