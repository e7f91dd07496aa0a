/*
** objects/chooser/chooser.cpp
** The "chooser" box's class: making it from its box dictionary with its
** data view of one column "list", its outlets, hover texts and notices,
** and freeing it.
*/
#include "objects/chooser/chooser.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>

namespace qor::chooser {
namespace {

// First inlet the box's, no drawn border, inlets drawn last, the size kept
// as given, and the keyboard focus taken.
constexpr qlong kBoxFlags =
    JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_DRAWINLAST | JBOX_GROWBOTH | JBOX_HILITE;
// Pins the combined value, so that a change to the list above or to one of the JBOX_ constants
// stops the build instead of quietly changing how the box behaves.
static_assert(kBoxFlags == 327);
constexpr qlong kClassFlags = JBOX_FONTATTR | JBOX_TEXTJUSTIFICATIONATTR;
constexpr qlong kColumnMaxWidth = 8000;

// Null until make_class has registered the class. chooser_new allocates from it and chooser_class
// hands it out.
qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Gives the box its view with the box object as client, so the column's "paintitem" and "click"
// messages are addressed to the box. If no view can be made, x->dv is not set here; later users of
// the view test the pointer first.
void initdataview(Chooser *x) {
    t_jdataview *dv = jdataview_new();
    if (!dv)
        return;
    x->dv = dv;
    jdataview_setclient(dv, &x->b.b_ob);
    jdataview_setcolumnheaderheight(dv, 0);
    t_jcolumn *c = jdataview_addcolumn(dv, list_column(), nullptr);
    if (c) {
        jcolumn_setlabel(c, sym(""));
        jcolumn_setcustompaint(c, sym("paintitem"));
        jcolumn_setmaxwidth(c, kColumnMaxWidth);
        jcolumn_setcellclickmsg(c, sym("click"));
        jdataview_setsearchcolumn(dv, c);
    }
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setdragenabled(dv, 1);
}

// Defaults that the box dictionary may then override, so this must run before
// attr_dictionary_process. The symbol fields get the empty symbol and not null, because the
// setters compare them with it and read prefix->name directly.
void set_fields(Chooser *x) {
    symbol *none = sym("");
    x->prefix = x->collection = x->filekind = x->filtertext = x->headerlabel = none;
    x->loadmessage = none;
    x->prefixpath = 0;
    x->previewrow = -1;
    x->measuremargin = 1;
    x->enabledrag = 1;
    x->bgcolor = {1, 1, 1, 1};
    x->stripecolor = {0.93, 0.93, 0.93, 1};
    x->textcolor = {0, 0, 0, 1};
    x->selectioncolor = {0.6, 0.75, 0.95, 1};
    x->b.b_object = &x->b.b_ob;
}

// Made from kDump down to kIndex: each new outlet goes to the left of those already there, so the
// last one made, index 0, is the leftmost, as the Outlet enum has it.
void make_outlets(Chooser *x) {
    for (int i = kOutlets - 1; i >= 0; --i)
        x->outlets[i] = outlet_new(x, nullptr);
}

void *chooser_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<Chooser *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    initdataview(x);
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        if (x->dv)
            object_free(x->dv);
        // Nulled because the free routine releases a view that is still set, which would free this
        // one twice.
        x->dv = nullptr;
        object_free(x);
        return nullptr;
    }
    set_fields(x);
    x->items = linklist_new();
    systhread_mutex_new(&x->mutex, 0);
    make_outlets(x);
    preview_init(x);
    if (x->b.b_patcher)
        jpatcher_addboxlistener(x->b.b_patcher, &x->b.b_ob);
    // The attribute setters run here and may fill the list, so the defaults, the item list, the
    // mutex and the outlets have to exist by now. The row height follows, once the saved font and
    // margin are in place.
    attr_dictionary_process(x, d);
    adjust_rowheight(x);
    jbox_ready(&x->b);
    return x;
}

// The preview is shut down first, while the box and its view still exist, and the listener added
// in chooser_new is removed before jbox_free takes the box apart.
void chooser_free(Chooser *x) {
    preview_free(x);
    if (x->b.b_patcher)
        jpatcher_removeboxlistener(x->b.b_patcher, &x->b.b_ob);
    jbox_free(&x->b);
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    if (x->items)
        object_free(x->items);
    x->items = nullptr;
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
}

// The outlet texts stand in the order of the Outlet enum. With multiselect on, the first four
// describe lists of indices and items where single selection sends one index or item.
void chooser_assist(Chooser *x, void *, qlong io, qlong n, char *text) {
    if (x->multiselect)
        objects::assist_from(text, io, n, {"Messages"},
                             {"selectedindices Message (Message or Single-Click)",
                              "selecteditems Message (Message or Single-Click)",
                              "selectedindices Message (Double-Click)",
                              "selecteditems Message (Double-Click)", "Preview Control",
                              "Dump Outlet"});
    else
        objects::assist_from(text, io, n, {"Messages"},
                             {"Index (Message or Single-Click)", "Item (Message or Single-Click)",
                              "Index (Double-Click)", "Item (Double-Click)", "Preview Control",
                              "Dump Outlet"});
}

// A null attribute gives a null name, which equals none of the symbols it is compared with.
symbol *attribute_name(void *attr) {
    return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
}

// Row height depends on the font, so it is measured again when one of the box's own font
// attributes changes; the sender test leaves out the same notice from other objects. Every notice
// still goes on to the preview and then to jbox_notify, whose result is returned.
void *chooser_notify(Chooser *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("attr_modified") && sender == x) {
        symbol *name = attribute_name(data);
        if (name == sym("fontname") || name == sym("fontsize") || name == sym("fontface"))
            adjust_rowheight(x);
    }
    preview_notify(x, msg, sender);
    return jbox_notify(&x->b, s, msg, sender, data);
}

// The dictionary flag goes with chooser_new, which refuses to build a box without a dictionary
// argument. g_class is set after registration, so a failed class_new leaves it null.
void make_class() {
    qorclass *c = class_new("chooser", as_method(chooser_new), as_method(chooser_free),
                            sizeof(Chooser), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassFlags);
    class_addmethod(c, as_method(chooser_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(chooser_assist), "assist", ATOM_CANT, 0);
    add_item_methods(c);
    add_output_methods(c);
    add_view_methods(c);
    add_preview_methods(c);
    add_attributes(c);
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 100. 100.");
    class_register(sym("box"), c);
    g_class = c;
    chooserdrag_initclass();
}

} // namespace

// The one name of the column: initdataview adds it under this symbol and set_headerlabel looks it
// up by the same one.
symbol *list_column() { return gensym("list"); }

qorclass *chooser_class() { return g_class; }

} // namespace qor::chooser

// Repeated or simultaneous calls run make_class once. A run that returns early because class_new
// failed also counts, so it is not tried again.
extern "C" void chooser_initclass(void) {
    static std::once_flag once;
    std::call_once(once, qor::chooser::make_class);
}
