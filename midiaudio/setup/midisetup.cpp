/*
** midiaudio/setup/midisetup.cpp
** The MIDI Setup window's owner ("midisetup", nobox; at most one): the
** generated patcher with its viewer box, and the place the window had
** when it last closed, kept for the run only.
*/
#include "midiaudio/setup/midisetup.h"

#include "dataview/table/table_window.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <mutex>

namespace qor::midi {
namespace {

double g_rect[4] = {300, 100, 386, 400};
MidiSetup *g_setup = nullptr;
qorclass *g_class = nullptr;

const double kRowColour[4] = {.87, .97, .89, 1.0};

void attach(MidiSetup *x, object *to, const char *name_space) {
    if (to && object_attach_byptr(x, to) != QERR_NONE)
        object_attach_byptr_register(x, to, gensym(name_space));
}

void *midisetup_new(symbol *, qlong, atom *) {
    auto *x = static_cast<MidiSetup *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->window = table_window_new(g_rect, gensym_tr("MIDI Setup"));
    if (!x->window) {
        object_free(x);
        return nullptr;
    }
    attach(x, x->window, "nobox");
    x->layer = sysmidi_getinstance();
    attach(x, x->layer, "nobox");
    x->viewer = table_window_viewer(x->window, "deviceviewer", g_rect[2], g_rect[3], kRowColour);
    if (!x->viewer)
        object_error(&x->ob, "could not make deviceviewer");
    else
        attach(x, x->viewer, "box");
    return x;
}

void detach_all(MidiSetup *x) {
    if (x->layer && sysmidi_getinstance() == x->layer)
        object_detach_byptr(x, x->layer);
    x->layer = nullptr;
    if (x->viewer)
        object_detach_byptr(x, x->viewer);
    x->viewer = nullptr;
}

// The window's view tells its owner when it hides, which is while the
// window still stands where the user left it: afterwards the view's
// rectangle is its place inside the window.
void midisetup_invis(MidiSetup *x, object *) {
    if (x->window)
        table_window_rect(x->window, g_rect);
}

// A view freed after its owner must not tell it.
void disown_view(MidiSetup *x) {
    object *view = x->window ? jpatcher_get_firstview(x->window) : nullptr;
    if (view && object_attr_getobj(view, gensym("owner")) == &x->ob)
        object_attr_setobj(view, gensym("owner"), nullptr);
}

void midisetup_free(MidiSetup *x) {
    if (g_setup == x)
        g_setup = nullptr;
    detach_all(x);
    if (object *window = x->window) {
        table_window_rect(window, g_rect);
        disown_view(x);
        x->window = nullptr;
        object_detach_byptr(x, window);
        object_free(window);
    }
}

// The window closed: its place is kept for the next one.
void midisetup_notify(MidiSetup *x, symbol *, symbol *msg, void *sender, void *) {
    if (msg == gensym("sysmidi_changed")) {
        if (x->viewer)
            deviceviewer_rebuild(reinterpret_cast<DeviceViewer *>(x->viewer));
        return;
    }
    if (msg != gensym("free"))
        return;
    if (sender == x->viewer) {
        object_detach_byptr(x, x->viewer);
        x->viewer = nullptr;
        return;
    }
    if (sender == x->layer) {
        x->layer = nullptr;
        return;
    }
    if (sender != x->window)
        return;
    disown_view(x);
    object_detach_byptr(x, x->window);
    x->window = nullptr;
    object_free(x);
}

void make_class() {
    deviceviewer_initclass();
    devdisplay_initclass();
    qorclass *c = class_new("midisetup", as_method(midisetup_new), as_method(midisetup_free),
                            sizeof(MidiSetup), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(midisetup_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(midisetup_invis), "patcherview_invis", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

void midisetup_initclasses() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

MidiSetup *midisetup_get() { return g_setup; }

const double *midisetup_rect() { return g_rect; }

void sysmidi_setup() {
    midisetup_initclasses();
    if (!g_class)
        return;
    if (!g_setup)
        g_setup = static_cast<MidiSetup *>(object_new(gensym("nobox"), gensym("midisetup")));
    // "vis" shows the window in front, making it first; "front" only raises
    // a window already shown, and left a new one unseen.
    if (!g_setup || !g_setup->window)
        return;
    object_method(g_setup->window, gensym("vis"));
    if (object *view = jpatcher_get_firstview(g_setup->window))
        object_attr_setobj(view, gensym("owner"), &g_setup->ob);
}

void midisetup_invalidate() {
    auto *v = g_setup ? reinterpret_cast<DeviceViewer *>(g_setup->viewer) : nullptr;
    if (v && v->dv)
        jdataview_redrawrow(v->dv, nullptr);
}

} // namespace qor::midi
