/*
** dataview/watchpoints/tapcontroller.cpp
** The Watchpoints window's controller ("tapcontroller", nobox; at most
** one): the generated patcher with its viewer box, the remembered place
** ("tapwindow_rect") and column widths ("tapwindow.qorpref"), and the
** show function other modules reach by name.
*/
#include "dataview/table/table_window.h"
#include "dataview/watchpoints/tapwindow.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "core/registry/named_functions.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/help.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"
#include "runtime/application/interface/interface_hooks.h"

#include <cmath>
#include <mutex>

namespace {

// Makes the Watchpoints window on the first show and carries its rectangle and column widths from
// one window to the next. tapcontroller_show creates the controller, restores the widths while no
// view exists, makes the window visible and then names the controller as the view's owner, so that
// hiding the view reaches controller_invis, which saves both. When the window itself is freed,
// controller_notify saves once more and frees the controller. The next show then builds a new one,
// which reads the widths back from the preferences folder.
constexpr const char *kWidthsFile = "tapwindow.qorpref";

// Outlives every controller: new windows are made from it, and elements 2 and 3 also size the
// viewer box. The preference setter and remember_rect both write it.
double g_rect[4] = {300, 100, 380, 400};
TapController *g_controller = nullptr;
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

TapViewer *viewer_of(TapController *x) {
    return x ? reinterpret_cast<TapViewer *>(x->viewer) : nullptr;
}

// Null while the window is not showing, so callers also use it as the test for visibility.
object *first_view(TapController *x) {
    return x && x->window ? jpatcher_get_firstview(x->window) : nullptr;
}

void controller_invis(TapController *x);

// The view tells its owner when it hides, also while it is freed after
// its patcher: a controller that goes first must not be told.
void disown_view(TapController *x) {
    // The owner is compared first, so a view that belongs to another object keeps its owner.
    if (object *view = first_view(x); view && object_attr_getobj(view, gensym("owner")) == x)
        object_attr_setobj(view, gensym("owner"), nullptr);
}

// The window view's rectangle into the remembered one.
void remember_rect(TapController *x) {
    if (x)
        qor::table_window_rect(x->window, g_rect);
}

// The rectangle of a showing window wins over the remembered one, which is left untouched because
// the work is done on a copy.
qerr get_rect(void *, object *, qlong *argc, atom **argv) {
    double r[4];
    std::copy(g_rect, g_rect + 4, r);
    if (object *view = first_view(g_controller))
        object_attr_getdouble_array(view, sym("rect"), 4, r);
    qlong capacity = 0;
    atom *out = qor::result_atoms(argc, argv, 4, &capacity);
    if (!out || capacity < 4)
        return QERR_OUTOFMEM;
    for (int i = 0; i < 4; ++i)
        atom_setfloat(out + i, r[i]);
    *argc = 4;
    *argv = out;
    return QERR_NONE;
}

qerr set_rect(void *, object *, qlong argc, atom *argv) {
    if (argc < 4 || !argv)
        return QERR_GENERIC;
    // The values are gathered in a local array first: if the third of four is not finite, g_rect
    // keeps all its old values instead of half of the new ones.
    double r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = atom_getfloat(argv + i);
        if (!std::isfinite(r[i]))
            return QERR_GENERIC;
    }
    std::copy(r, r + 4, g_rect);
    return QERR_NONE;
}

int16_t preferences_folder() {
    int16_t path = 0;
    return preferences_path(nullptr, 1, &path) == QERR_NONE ? path : 0;
}

// A missing or unreadable file leaves columnwidths null, and the show function then keeps the
// default widths. A dictionary read here belongs to the controller.
void read_widths(TapController *x) {
    int16_t path = preferences_folder();
    dictionary *d = nullptr;
    if (path && dictionary_read(kWidthsFile, path, &d) == QERR_NONE && d)
        x->columnwidths = d;
}

object *make_viewer(TapController *x) {
    const double front[4] = {0.97, 0.97, 0.89, 1.0};
    return qor::table_window_viewer(x->window, "tapviewer", g_rect[2], g_rect[3], front);
}

void *tapcontroller_new(symbol *, qlong, atom *) {
    auto *x = static_cast<TapController *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->window = qor::table_window_new(g_rect, gensym_tr("Watchpoints"));
    if (!x->window) {
        object_free(x);
        return nullptr;
    }
    // The attachment is what brings the window's "free" message to controller_notify. If the plain
    // attach fails, the window is registered as part of attaching.
    if (object_attach_byptr(x, x->window) != QERR_NONE)
        object_attach_byptr_register(x, x->window, sym("nobox"));
    read_widths(x);
    x->viewer = make_viewer(x);
    // A missing viewer is not fatal: the controller keeps its window, and viewer_of gives null to
    // the code that would use the table.
    if (!x->viewer)
        object_error(&x->ob, "could not make tapviewer");
    else
        object_attach_byptr_register(x, x->viewer, sym("box"));
    return x;
}

void tapcontroller_free(TapController *x) {
    if (g_controller == x)
        g_controller = nullptr;
    // The order matters. Place and widths are read while the view and viewer still exist. The
    // fields are cleared before the window is freed, so a "free" message from the viewer matches
    // neither pointer in controller_notify, and the detach keeps the window's own message away.
    if (object *window = x->window) {
        controller_invis(x);
        disown_view(x);
        x->window = nullptr;
        x->viewer = nullptr;
        object_detach_byptr(x, window);
        object_free(window);
    }
    if (x->columnwidths)
        object_free(x->columnwidths);
    x->columnwidths = nullptr;
}

// The window closed: its place is kept for the next one.
void controller_notify(TapController *x, symbol *, symbol *msg, void *sender, void *) {
    if (msg != sym("free"))
        return;
    // Only the viewer went; the controller and its window stay.
    if (sender == x->viewer) {
        x->viewer = nullptr;
        return;
    }
    if (sender != x->window)
        return;
    controller_invis(x);
    disown_view(x);
    object_detach_byptr(x, x->window);
    // With the window cleared, tapcontroller_free skips its own save and does not free the window
    // a second time.
    x->window = nullptr;
    x->viewer = nullptr;
    // The controller is gone after this call, so nothing may touch x below it.
    object_free(x);
}

// The view hides: its place and the table's column widths are kept.
void controller_invis(TapController *x) {
    remember_rect(x);
    TapViewer *v = viewer_of(x);
    if (!v || !v->dv)
        return;
    // The old dictionary is released before a new one is requested through the same pointer. If
    // none comes back, the file is left as it was.
    if (x->columnwidths)
        object_free(x->columnwidths);
    x->columnwidths = nullptr;
    jdataview_savecolumnwidths(v->dv, &x->columnwidths);
    if (!x->columnwidths)
        return;
    // A failed write is only reported: the widths stay in memory and still serve the next show of
    // this controller.
    if (int16_t path = preferences_folder();
        !path || dictionary_write(x->columnwidths, kWidthsFile, path) != QERR_NONE)
        object_error(&x->ob, "could not save the watchpoint window's column widths");
}

void *controller_updatecommand(TapController *x, object *command) {
    auto name = qor::interface_hooks().record_name;
    symbol *s = command && name ? name(command) : nullptr;
    return reinterpret_cast<void *>(s ? object_commandenabled(x, s) : qlong(-1));
}

void make_class() {
    // The viewer's class must exist before a controller is made, because the constructor creates
    // the "tapviewer" box by its class name.
    qor::tapviewer_initclass();
    qor::tapdisplay_initclass();
    qorclass *c = class_new("tapcontroller", qor::as_method(tapcontroller_new),
                            qor::as_method(tapcontroller_free), sizeof(TapController), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(controller_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(controller_invis), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(controller_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    g_class = c;
}

// Once the application's class exists: tests and hosts may make the
// window's classes before it.
void define_preference() {
    static bool defined = false;
    if (defined || !preferences_class())
        return;
    // Set only when the definition succeeds, so a call that came too early or failed is tried
    // again by the next tapcontroller_initclass.
    defined = preferences_define("tapwindow_rect", "atom", "Wiretap Window Location", "rect",
                                 "Windows", 0, qor::as_method(get_rect), qor::as_method(set_rect),
                                 0) != nullptr;
}

} // namespace

extern "C" {

void tapcontroller_initclass(void) {
    std::call_once(g_once, make_class);
    define_preference();
    qor::named_function_add("tapcontroller_show", tapcontroller_show);
}

TapController *tapcontroller_get(void) { return g_controller; }

void tapcontroller_show(void) {
    tapcontroller_initclass();
    if (!g_class)
        return;
    if (!g_controller)
        g_controller = static_cast<TapController *>(object_new(sym("nobox"), sym("tapcontroller")));
    TapController *x = g_controller;
    if (!x || !x->window)
        return;
    // Widths are restored only while no view is up; showing a window that is already open must not
    // undo widths the user has just dragged.
    TapViewer *v = viewer_of(x);
    if (!first_view(x) && x->columnwidths && v && v->dv)
        jdataview_restorecolumnwidths(v->dv, x->columnwidths);
    // The view exists only after this call, so the owner can be set only below it.
    object_method(x->window, sym("vis"));
    if (object *view = first_view(x))
        object_attr_setobj(view, sym("owner"), x);
}

void tapcontroller_redraw(void) {
    TapViewer *v = viewer_of(g_controller);
    if (v && v->dv && first_view(g_controller))
        jdataview_redrawrow(v->dv, nullptr);
}

} // extern "C"
