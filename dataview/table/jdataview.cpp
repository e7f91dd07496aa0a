/*
** dataview/table/jdataview.cpp
** The data view object: its class, creation with the theme's colours,
** freeing, the component list and the notifications that reach it.
*/
#include "dataview/table/jdataview_internal.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/hashtab.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <mutex>

namespace {

// Registers the data view class, builds and frees its objects, and links each to the components
// that show it. jdataview_patchervis asks the installed factory for a component, brings it up to
// date and adds it to the view's list; jdataview_patcherinvis takes it off again. jdataview_notify
// carries a named change to the components, while questions about one view go through
// jdataview_componentforview. The view doesn't delete its components: on being freed it tells them
// to forget it.
qorclass *g_class = nullptr;
std::once_flag g_once;
// Shared by the whole program and null until one is installed; until then jdataview_patchervis
// does nothing.
qor::DataViewComponentFactory g_factory = nullptr;

void redraw_all(void *owner) {
    qor::jdataview_notify(static_cast<t_jdataview *>(owner), gensym("cellschanged"), nullptr);
}

// The colour is zeroed first, so it has a defined value, fully transparent black, even if the
// look-up writes nothing.
void theme_colour(const char *id, jrgba *to) {
    jrgba_set(to, 0, 0, 0, 0);
    jcolor_getcolor(gensym(id), to, nullptr);
}

void *dataview_new() {
    auto *x = static_cast<t_jdataview *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    const bool made = qor::edge(false, [x] {
        x->components = new std::vector<qor::DataViewTarget *>;
        x->columnsbyname = hashtab_new(0);
        x->columnsbyid = hashtab_new(0);
        x->columns = linklist_new();
        x->sections = linklist_new();
        x->redraw = qelem_new(x, redraw_all);
        return x->columnsbyname && x->columnsbyid && x->columns && x->sections && x->redraw;
    });
    // A partly built object goes through dataview_free, which is why that function tests each of
    // these members for null before releasing it.
    if (!made) {
        object_free(x);
        return nullptr;
    }
    x->rowheight = 18;
    theme_colour("inspector_background", &x->rowcolor1);
    theme_colour("refbar_stripe2", &x->rowcolor2);
    theme_colour("qorwindow_posttext", &x->defaulttextcolor);
    theme_colour("inspector_selectedrow", &x->selectcolor);
    x->fontname = systemfontsym();
    x->fontsize = 14;
    x->columnheaderheight = 22;
    x->drawgrid = 1;
    x->keyfocusable = 1;
    x->horizscrollshown = x->vertscrollshown = 1;
    x->usesystemfont = 1;
    x->drawheadertopline = 1;
    // Deferred redraws name this object as their owner: freeing it then
    // withdraws those still queued.
    object_obex_needsqueuepurge_set(x, 1);
    // A new view starts with one section, so rows have somewhere to go at once. Without it the
    // view is given up and the caller gets null.
    if (!jdataview_newsection(x, "default", nullptr, nullptr, 1, 0)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// The order matters. Components are told to let go while the view is still whole, and once their
// list is deleted nothing further down may send a notification or ask for a component. The name
// and id tables are dropped without freeing columns, since the column list does that below.
void dataview_free(t_jdataview *x) {
    if (x->columnsbyname)
        hashtab_chuck(x->columnsbyname);
    if (x->components) {
        // A cell edit still under way is announced before the components forget the view, while
        // they can still reach it.
        if (x->cellchangeinprogress)
            qor::jdataview_notify(x, gensym("wantfree"), nullptr);
        for (qor::DataViewTarget *c : *x->components)
            c->forgetDataView();
        delete x->components;
    }
    if (x->columnsbyid)
        hashtab_chuck(x->columnsbyid);
    if (x->columns) {
        // Takes the first column until none is left, removing it from the list before freeing it.
        // jcolumn_release is used because jdataview_deletecolumn would notify components and touch
        // tables that are already gone.
        while (linklist_getsize(x->columns) > 0) {
            auto *c = static_cast<t_jcolumn *>(linklist_getindex(x->columns, 0));
            linklist_chuckindex(x->columns, 0);
            qor::jcolumn_release(c);
        }
        linklist_chuck(x->columns);
    }
    if (x->redraw)
        qelem_free(x->redraw);
    qor::jdataview_freenavcache(x);
    if (x->sections) {
        for (qlong i = 0; i < linklist_getsize(x->sections); ++i)
            qor::jdataview_freesection(
                static_cast<t_jdataview_section *>(linklist_getindex(x->sections, i)));
        linklist_chuck(x->sections);
    }
}

// The height travels as a number inside the pointer, so a row height of 18 comes back as the
// pointer value 18 and the caller casts it back.
void *dataview_getheight(t_jdataview *x) {
    return reinterpret_cast<void *>(static_cast<qlong>(x->rowheight));
}

void dataview_showhidden(t_jdataview *x) {
    qor::jdataview_notify(x, gensym("showallcolumns"), nullptr);
}

void dataview_notifycomponents(t_jdataview *x, symbol *name, void *data) {
    if (name)
        qor::jdataview_notify(x, name, data);
}

// The attribute covers four float64 values starting at offset within the object, so offset must be
// that of a jrgba field in t_jdataview.
void add_colour(qorclass *c, const char *name, size_t offset) {
    object *a = attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr,
                                      qor::as_method(jgraphics_attr_setrgba), 0,
                                      static_cast<qlong>(offset));
    class_addattr(c, a);
    atom one;
    atom_setlong(&one, 1);
    class_attr_addattr_atoms(c, gensym(name), gensym("paint"), gensym("long"), 0, 1, &one);
}

void make_class() {
    qorclass *c = class_new("jdataview", qor::as_method(dataview_new),
                            qor::as_method(dataview_free), sizeof(t_jdataview), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(dataview_showhidden), "showhidden", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dataview_notifycomponents), "notifycomponents", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dataview_getheight), "getheight", ATOM_CANT, 0);
    add_colour(c, "rowcolor1", offsetof(t_jdataview, rowcolor1));
    add_colour(c, "rowcolor2", offsetof(t_jdataview, rowcolor2));
    add_colour(c, "selectcolor", offsetof(t_jdataview, selectcolor));
    add_colour(c, "bordercolor", offsetof(t_jdataview, bordercolor));
    add_colour(c, "headerbgcolor", offsetof(t_jdataview, headerbgcolor));
    add_colour(c, "headertextcolor", offsetof(t_jdataview, headertextcolor));
    add_colour(c, "headerlinecolor", offsetof(t_jdataview, headerlinecolor));
    class_register(gensym("nobox"), c);
    // jdataview_new tests g_class, so when class_new fails it answers null; call_once means the
    // attempt isn't repeated. The column and index map classes are made in the same pass, ready
    // for the first view.
    g_class = c;
    qor::jcolumn_initclass();
    indexmap_initclass();
}

// Reaches a single component, including one that isn't in the view's list yet and that
// jdataview_notify would therefore miss.
void notify_one(t_jdataview *dv, qor::DataViewTarget *c, const char *name, void *data = nullptr) {
    c->handleNotification(dv, gensym(name), data);
}

} // namespace

namespace qor {

// Returns a copy in stored order, so later changes to the section's rows don't disturb a caller
// walking it.
std::vector<t_rowref> jdataview_storedrows(t_jdataview_section *section) {
    std::vector<t_rowref> rows;
    const qlong n = indexmap_getsize(section->rows);
    rows.reserve(static_cast<size_t>(n));
    for (qlong i = 0; i < n; ++i)
        rows.push_back(indexmap_datafromindex(section->rows, i));
    return rows;
}

// The plain answer for a target with no order or filter of its own: the stored rows as they lie.
std::vector<t_rowref> DataViewTarget::shownRows(t_jdataview_section *section) const {
    return jdataview_storedrows(section);
}

qlong DataViewTarget::shownWidth(t_jcolumn *column) const { return column->width; }

// Hands back the previous factory, so a caller that swaps one in for a while can put the old one
// back.
DataViewComponentFactory jdataview_setcomponentfactory(DataViewComponentFactory factory) {
    DataViewComponentFactory old = g_factory;
    g_factory = factory;
    return old;
}

void jdataview_notify(t_jdataview *dv, symbol *name, void *data) {
    const _jdv_notifier n = {dv, name, data};
    jdataview_eachcomponent(
        dv, [&n](DataViewTarget *c) { c->handleNotification(n.dataview, n.name, n.data); });
}

DataViewTarget *jdataview_firstcomponent(t_jdataview *dv) {
    return dv->components->empty() ? nullptr : dv->components->front();
}

// A null view means the first component, the one listed longest, whereas a view that no component
// belongs to gives null.
DataViewTarget *jdataview_componentforview(t_jdataview *dv, object *view) {
    if (!view)
        return jdataview_firstcomponent(dv);
    for (DataViewTarget *c : *dv->components)
        if (c->patcherView() == view)
            return c;
    return nullptr;
}

// The block ends in a null, so three rows take four slots. No rows gives a null pointer, not a
// block holding just the terminator, so a caller can't tell that from running out of memory. The
// block comes from sysmem and belongs to the caller.
t_rowref *jdataview_rowblock(const std::vector<t_rowref> &rows) {
    if (rows.empty())
        return nullptr;
    auto *out = static_cast<t_rowref *>(
        sysmem_newptr(static_cast<qlong>((rows.size() + 1) * sizeof(t_rowref))));
    if (!out)
        return nullptr;
    std::copy(rows.begin(), rows.end(), out);
    out[rows.size()] = nullptr;
    return out;
}

bool jdataview_onmainthread() { return systhread_ismainthread() != 0; }

} // namespace qor

extern "C" {

void jdataview_initclass() { std::call_once(g_once, make_class); }

t_jdataview *jdataview_new(void) {
    jdataview_initclass();
    return g_class ? static_cast<t_jdataview *>(object_new(gensym("nobox"), gensym("jdataview")))
                   : nullptr;
}

void jdataview_setclient(t_jdataview *dv, object *client) {
    if (dv)
        dv->client = client;
}

object *jdataview_getclient(t_jdataview *dv) { return dv ? dv->client : nullptr; }

void jdataview_setcontext(t_jdataview *dv, void *context) {
    if (dv)
        dv->context = context;
}

void *jdataview_getcontext(t_jdataview *dv) { return dv ? dv->context : nullptr; }

void jdataview_patchervis(t_jdataview *dv, object *view, object *box) {
    if (!dv || !g_factory)
        return;
    qor::DataViewTarget *c = g_factory(dv, view, box);
    if (!c)
        return;
    if (dv->usecharheightfont)
        notify_one(dv, c, "usecharheight");
    c->patchervis(view);
    // The view places toolkit components only: a target that is none
    // (a recording one in tests) is not handed over.
    if (auto *component = dynamic_cast<juce::Component *>(c); component && view)
        object_method(view, gensym("setcontainedcomponent"), box, component);
    // The new component has heard none of the earlier changes, so the messages that make it read
    // the current settings are replayed. They go to it directly because it joins the list further
    // down.
    for (const char *name : {"rowheightchanged", "fontnamechanged", "fontsizechanged",
                             "canselectchanged", "update", "keyfocuschanged", "borderchanged"})
        notify_one(dv, c, name);
    // If the list can't grow, the component must drop its pointer to the view: dataview_free tells
    // listed components only, and would leave this one with a stale pointer.
    if (!qor::edge([&] { dv->components->push_back(c); })) {
        c->forgetDataView();
        return;
    }
    if (dv->scrollbarsset)
        c->setScrollBarsVisible(dv->vertscrollshown, dv->horizscrollshown);
    // A sort asked for before a component existed waits here, and the first one to arrive takes
    // it. The field is cleared before the message, so a nested call can't start the same sort
    // again.
    if (t_jcolumn *pending = dv->pendingsortcolumn) {
        dv->pendingsortcolumn = nullptr;
        notify_one(dv, c, "sortcolumn", pending);
    }
}

void jdataview_patcherinvis(t_jdataview *dv, object *view) {
    // A null view is refused here because the look-up would turn it into the first component and
    // remove the wrong one.
    if (!dv || !view)
        return;
    qor::DataViewTarget *c = qor::jdataview_componentforview(dv, view);
    if (!c)
        return;
    c->patcherinvis(view);
    // Compares pointer values without reading through them, so this holds even if the component is
    // gone after its patcherinvis call.
    std::erase(*dv->components, c);
}

// Here, as in jdataview_repaintforview, a null view reaches the first component.
void jdataview_obscuring(t_jdataview *dv, object *view) {
    if (qor::DataViewTarget *c = dv ? qor::jdataview_componentforview(dv, view) : nullptr)
        c->obscuring();
}

void jdataview_repaintforview(t_jdataview *dv, object *view) {
    if (qor::DataViewTarget *c = dv ? qor::jdataview_componentforview(dv, view) : nullptr)
        c->repaint();
}

} // extern "C"
