/*
** dataview/watchpoints/tapdisplay.cpp
** A row of the Watchpoints window ("tapdisplay", nobox): it listens to
** its watchpoint, redraws its row when the last message or the flags
** change (on the sending thread too: the table's row redraws cross to the
** main thread themselves), and leaves the table when the watchpoint goes.
*/
#include "dataview/watchpoints/tapwindow.h"

#include "boxes/watchpoints/wiretap.h"
#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

void tapdisplay_free(TapDisplay *x) {
    if (x->wiretap)
        object_detach_byptr(x, x->wiretap);
    x->wiretap = nullptr;
}

void tapdisplay_notify(TapDisplay *x, symbol *, symbol *msg, void *sender, void *data) {
    static symbol *const modified = gensym("attr_modified"), *const gone = gensym("free");
    if (!x->wiretap || sender != x->wiretap)
        return;
    if (msg == modified && data) {
        static symbol *const lastmessage = gensym("lastmessage"), *const flags = gensym("flags");
        auto *name = static_cast<symbol *>(object_method(data, gensym("getname")));
        if ((name == lastmessage || name == flags) && x->viewer && x->viewer->dv)
            jdataview_redrawrow(x->viewer->dv, qor::tapdisplay_row(x));
        return;
    }
    if (msg != gone)
        return;
    x->wiretap = nullptr;
    if (TapViewer *v = x->viewer) {
        x->viewer = nullptr;
        qor::tapviewer_deleterow(v, x);
        object_free(x);
    }
}

void make_class() {
    qorclass *c = class_new("tapdisplay", nullptr, qor::as_method(tapdisplay_free),
                            sizeof(TapDisplay), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(tapdisplay_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

namespace qor {

void tapdisplay_initclass() { std::call_once(g_once, make_class); }

TapDisplay *tapdisplay_new(object *wiretap, TapViewer *viewer) {
    tapdisplay_initclass();
    auto *x = g_class ? static_cast<TapDisplay *>(object_alloc(g_class)) : nullptr;
    if (!x)
        return nullptr;
    x->wiretap = wiretap;
    x->viewer = viewer;
    object *patcher = wiretap_patcher(wiretap);
    x->patchername = patcher ? jpatcher_get_title(patcher) : gensym("");
    if (!object_register(gensym("nobox"), symbol_unique(), x)) {
        return nullptr; // a unique name is never held by another
    }
    object_attach_byptr(x, wiretap);
    return x;
}

} // namespace qor
