/*
** browser/results/results_box.cpp
** The "results" box: a list of rows that belong to its controller, the
** object bound to "controllername" when the box is made. The box
** attaches to the controller and forgets it when it goes, so a list that
** outlives its controller shows no rows instead of asking a freed one.
*/
#include "browser/browser_entries.h"
#include "browser/results/results_component.h"
#include "browser/results/results_record.h"
#include "browser/results/result_box_attributes.h"
#include "browser/results/selection_atoms.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <new>

namespace {

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;
// Pins the combined value, so a change to one of these flags in the headers stops the build here
// instead of silently altering how boxes are made.
static_assert(kBoxFlags == 0x43);

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

using qor::results::add_labelled_attr;

// Null in two cases: the holder itself is missing, or the component is gone, which empties the
// SafePointer by itself. Callers look the component up afresh and test it, since a box can exist
// without a view.
ResultsComponent *component_of(t_results *x) { return x->component ? x->component->getComponent() : nullptr; }

// Returns nothing, so a failed allocation is left as a null holder for results_new to find.
void init(jbox *b) {
    auto *x = reinterpret_cast<t_results *>(b);
    x->component = new (std::nothrow) juce::Component::SafePointer<ResultsComponent>;
    x->controller = nullptr;
    x->controllername = sym("");
    x->prefix = sym("results");
    x->kind = sym("");
    x->multiselect = 0;
}

void *results_new(symbol *, qlong argc, atom *argv) {
    auto *x = reinterpret_cast<t_results *>(qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init));
    if (!x)
        return nullptr;
    // Freeing the half-made box runs results_free, which copes with this state: the controller is
    // still null and deleting a null holder does nothing.
    if (!x->component) {
        object_free(x);
        return nullptr;
    }
    // The name is resolved once, here. An object bound to it later, or a new controllername, does
    // not change the controller. Attaching is what brings the controller's "free" message to
    // results_notify.
    if (x->controllername && x->controllername->name[0] && x->controllername->thing) {
        x->controller = x->controllername->thing;
        object_attach_byptr_register(x, x->controller, sym("nobox"));
    }
    return x;
}

// Detaches while the record is still whole, so the controller keeps no link to freed memory.
// Deleting the holder does not delete the component it points to.
void results_free(t_results *x) {
    if (x->controller)
        object_detach_byptr(x, x->controller);
    x->controller = nullptr;
    delete x->component;
    x->component = nullptr;
    jbox_free(&x->b);
}

void results_newpatcherview(t_results *x, object *view) {
    auto *c = new (std::nothrow) ResultsComponent(x);
    if (!c)
        return;
    c->setVisible(true);
    *x->component = c;
    // A view that does not show the box leaves the component to nobody.
    if (object_method(view, sym("setcontainedcomponent"), x, c)) {
        *x->component = nullptr;
        // The holder is emptied first and the component deleted here, because no view has taken it
        // over.
        delete c;
    }
}

void results_nothing(t_results *, object *) {}

// The test for a null sender matters once the controller is null, as the two would then compare
// equal. Every message, this one included, still goes on to jbox_notify.
void *results_notify(t_results *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("free") && sender && sender == x->controller) {
        // Must come before the list is touched: deselecting and updating call back into the model,
        // which would otherwise put questions to an object that is being freed.
        x->controller = nullptr;
        if (ResultsComponent *c = component_of(x)) {
            c->getListBox().deselectAllRows();
            c->getListBox().updateContent();
            c->repaint();
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// The selection is dropped first because row numbers may mean other items after the controller's
// data has changed. updateContent then counts the rows again before the list scrolls back to the
// top.
void results_refresh(t_results *x) {
    if (ResultsComponent *c = component_of(x)) {
        juce::ListBox &list = c->getListBox();
        list.deselectAllRows();
        list.updateContent();
        list.scrollToEnsureRowIsOnscreen(0);
        list.repaint();
    }
    // Sent even when no view exists, so listeners hear of a refresh in either case.
    object_notify(x, sym("results_refreshed"), nullptr);
}

void results_repaintrow(t_results *x, qlong row) {
    if (ResultsComponent *c = component_of(x))
        c->getListBox().repaintRow(int(row));
}

void results_popup(t_results *x, symbol *selector, qlong row) {
    ResultsComponent *c = component_of(x);
    if (!c || !selector)
        return;
    juce::ListBox &list = c->getListBox();
    // The row's place in the list is turned into screen coordinates. With the list at (200, 300)
    // on screen and a row 180 by 20 lying 40 below its top, the controller gets 200, 340, 180, 20.
    const juce::Rectangle<int> area = list.localAreaToGlobal(list.getRowPosition(int(row), true));
    qrect screen = {double(area.getX()), double(area.getY()), double(area.getWidth()), double(area.getHeight())};
    // The rectangle lives on this stack frame, so the controller may read it only during the call.
    qor::results::ask(x, selector, row, &screen);
}

// Without a view there is no selection to read, and the answer is zero atoms rather than an error.
qerr selected_get(t_results *x, object *, qlong *argc, atom **argv) {
    ResultsComponent *c = component_of(x);
    return qor::results::selection_to_atoms(c ? c->getListBox().getSelectedRows() : juce::SparseSet<int>(), argc,
                                            argv);
}

// The selection lives in the view's list and not in the record, so setting it without a view is
// accepted and has no effect. The notification makes the list report the change to its model.
qerr selected_set(t_results *x, object *, qlong argc, atom *argv) {
    ResultsComponent *c = component_of(x);
    if (!c)
        return QERR_NONE;
    c->getListBox().setSelectedRows(qor::results::selection_from_atoms(argc, argv), juce::sendNotification);
    return QERR_NONE;
}

void make_class() {
    qorclass *c = class_new("results", qor::as_method(results_new), qor::as_method(results_free),
                            sizeof(t_results), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const struct {
        const char *name;
        method m;
    } internal[] = {
        {"newpatcherview", qor::as_method(results_newpatcherview)},
        {"patcherview_vis", qor::as_method(results_nothing)},
        {"patcherview_invis", qor::as_method(results_nothing)},
        {"freepatcherview", qor::as_method(results_nothing)},
        {"notify", qor::as_method(results_notify)},
        {"popup", qor::as_method(results_popup)},
    };
    // These take pointers or raw words from other code, so they are registered with ATOM_CANT,
    // unlike the two typed messages below.
    for (const auto &m : internal)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(results_refresh), "refresh", 0);
    class_addmethod(c, qor::as_method(results_repaintrow), "repaintrow", ATOM_LONG, 0);
    add_labelled_attr(c, "controllername", "symbol", offsetof(t_results, controllername), "\"Controller Name\"");
    add_labelled_attr(c, "prefix", "symbol", offsetof(t_results, prefix), "Prefix");
    class_attr_addattr_parse(c, sym("prefix"), sym("default"), sym("symbol"), 0, "results");
    add_labelled_attr(c, "kind", "symbol", offsetof(t_results, kind), "Kind");
    add_labelled_attr(c, "multiselect", "char", offsetof(t_results, multiselect), "\"Multiple Selection\"");
    // No field stands behind this attribute: the offset is 0 and both accessors are given, so
    // reads and writes go to the view's list.
    class_addattr(c, attr_offset_new(sym("selected"), sym("long"), 0, qor::as_method(selected_get),
                                     qor::as_method(selected_set), 0));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0 0 100 100");
    class_register(sym("box"), c);
    // Set last, as the mark results_initclass tests. If class_new fails it stays null, and a later
    // call tries again.
    g_class = c;
}

} // namespace

extern "C" void results_initclass(void) {
    if (!g_class)
        make_class();
}
