/*
** projects/conflicts/resolve_conflicts.cpp
** The "resolveconflicts" object: one per patcher that asked for it, kept
** in that patcher's extension, holding the window's patcher and its
** viewer and a reference on the patcher's collective (the unfreeze lets
** the patcher's own go while the rows still read its entries). Its
** window's place is kept in the patcher as an "rcpreferences" record.
*/
#include "projects/conflicts/conflicts_window.h"
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective_directory.h"

#include "dataview/table/table_window.h"
#include "runtime/application/interface/interface_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/collective.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qor::conflicts {
namespace {

// Both classes are made once, by the first resolveconflicts_show, and g_window stays null if its
// class cannot be made. That call then finds or makes the patcher's Window, shows it and has
// window_update match the rows to the conflicts. A row's reference is the conflict's number,
// counted from 1, and the commands use it to get back to the entry. The end can start from the
// window, the patcher or the object itself; window_notify clears the pointer to whatever is
// already going, so that window_free leaves it alone.
qorclass *g_window = nullptr, *g_prefs = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

constexpr double kFirstRect[4] = {200, 100, 660, 380};

// The object header has to stay first: what object_alloc returns is used both as a Preferences and
// as a plain object.
struct Preferences {
    object ob;
    double rect[4];
};

object *first_view(object *window) { return window ? jpatcher_get_firstview(window) : nullptr; }

Viewer *viewer_of(Window *x) { return x ? reinterpret_cast<Viewer *>(x->viewer) : nullptr; }

// The patcher's remembered place, or the first window's.
void window_rect(object *patcher, double rect[4]) {
    void *found = nullptr;
    object_obex_lookup(patcher, sym("resolveconflicts_editor_prefs"), &found);
    // found stays null when nothing is stored, so a patcher without a record gets 200, 100, 660,
    // 380.
    const double *r = found ? static_cast<Preferences *>(found)->rect : kFirstRect;
    for (int i = 0; i < 4; i++)
        rect[i] = r[i];
}

// Runs from window_notify while x->window is still set, because the place is read from the window
// itself. The record is made the first time a place is kept and overwritten in place after that.
void remember_rect(Window *x) {
    double r[4];
    if (!x->patcher || !qor::table_window_rect(x->window, r))
        return;
    void *found = nullptr;
    object_obex_lookup(x->patcher, sym("resolveconflicts_editor_prefs"), &found);
    auto *prefs = static_cast<Preferences *>(found);
    if (!prefs) {
        prefs = static_cast<Preferences *>(object_alloc(g_prefs));
        if (!prefs || object_obex_store(x->patcher, sym("resolveconflicts_editor_prefs"), prefs) != QERR_NONE)
            return;
    }
    for (int i = 0; i < 4; i++)
        prefs->rect[i] = r[i];
}

// The window's view asks its owner as it goes: it must not find a freed one.
void disown_view(Window *x) {
    // The owner is cleared only while it is still this object; an owner set by something else is
    // left as it is.
    if (object *view = first_view(x->window); view && object_attr_getobj(view, sym("owner")) == &x->ob)
        object_attr_setobj(view, sym("owner"), nullptr);
}

// Returns the object even when the window or the viewer cannot be made, so callers have to test
// x->window and x->viewer. Null means only that the object itself was not allocated.
void *window_new(object *patcher) {
    auto *x = static_cast<Window *>(object_alloc(g_window));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->collective = static_cast<object *>(object_attr_getobj(patcher, sym("collective")));
    // This reference is paired with the dereference in window_free, and both are skipped when the
    // patcher has no collective.
    if (x->collective)
        xpcoll_reference(x->collective);
    double rect[4];
    window_rect(patcher, rect);
    char title[512];
    symbol *name = object_attr_getsym(patcher, sym("name"));
    // The translated text is the format string, so a translation has to keep exactly one %s. A
    // long name is cut to fit the 512 bytes.
    std::snprintf(title, sizeof title, str_tr("%s Conflicts"), name ? name->name : "");
    x->window = qor::table_window_new(rect, gensym(title), "resolveconflictswindow");
    if (!x->window)
        return x;
    // Attaching by pointer fails for a window that is not registered yet, and then it is
    // registered and attached in one step. Without the attachment window_notify would not hear of
    // the window closing.
    if (object_attach_byptr(x, x->window) != QERR_NONE)
        object_attach_byptr_register(x, x->window, sym("nobox"));
    const double front[4] = {0.96, 0.96, 0.96, 1};
    x->viewer = qor::table_window_viewer(x->window, "rcviewer", rect[2], rect[3], front);
    if (!x->viewer) {
        object_error(&x->ob, "could not make rcviewer");
        return x;
    }
    object_attr_setfloat(x->viewer, sym("rowheight"), 22.);
    if (Viewer *v = viewer_of(x)) {
        // The viewer points back at this object without holding it, so window_free clears the
        // pointer again.
        v->owner = &x->ob;
        if (v->dv)
            jdataview_setheight(v->dv, 22);
    }
    object_attach_byptr_register(x, x->viewer, sym("box"));
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
    return x;
}

// Takes the object out of the patcher's extension first, so that window_of cannot find it while it
// is being freed. A null patcher, window or collective means that part is already gone or was
// never made.
void window_free(Window *x) {
    if (x->patcher) {
        object_obex_chuck(x->patcher, sym("resolveconflicts_editor"));
        object_detach_byptr(x, x->patcher);
    }
    if (x->viewer)
        object_detach_byptr(x, x->viewer);
    // This has to come before x->viewer is cleared below, since viewer_of reads that field.
    if (Viewer *v = viewer_of(x))
        v->owner = nullptr;
    if (object *window = x->window) {
        disown_view(x);
        x->window = nullptr;
        x->viewer = nullptr;
        // Detaching before the free keeps the window's own "free" notice from coming back to
        // window_notify, which would free this object a second time.
        object_detach_byptr(x, window);
        object_free(window);
    }
    if (x->collective)
        xpcoll_dereference(x->collective);
    x->collective = nullptr;
}

void window_notify(Window *x, symbol *, symbol *msg, void *sender, void *) {
    if (msg != sym("free") || !sender)
        return;
    // Only the viewer has gone; the object and its window stay, and viewer_of gives null from here
    // on.
    if (sender == x->viewer) {
        x->viewer = nullptr;
        return;
    }
    // The window is closing by itself. Its place is read first, then x->window is cleared so that
    // window_free does not free it again. x->patcher is kept, so window_free still removes the
    // extension entry.
    if (sender == x->window) {
        remember_rect(x);
        disown_view(x);
        object_detach_byptr(x, x->window);
        x->window = nullptr;
        x->viewer = nullptr;
        object_free(x);
    } else if (sender == x->patcher) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr; // its extension goes with it
        object_free(x);
    }
}

// Gives the entry of the first selected row that still has a conflict behind it, or null. The row
// reference is turned straight back into the number xpcoll_getconflict takes. The array of rows
// belongs to this function and is freed here.
xpcentry *first_selected(Window *x) {
    Viewer *v = viewer_of(x);
    if (!v || !v->dv || !x->collective)
        return nullptr;
    const qlong n = jdataview_selectedrowcountforview(v->dv, nullptr);
    t_rowref *rows = n > 0 ? jdataview_getselectedrowsforview(v->dv, nullptr) : nullptr;
    xpcentry *e = nullptr;
    for (qlong i = 0; rows && i < n && !e; i++)
        e = xpcoll_getconflict(x->collective, qlong(reinterpret_cast<intptr_t>(rows[i])));
    if (rows)
        sysmem_freeptr(rows);
    return e;
}

qlong cmd_revealinfinder(Window *x, symbol *, void *, void *, void *) {
    xpcentry *e = first_selected(x);
    if (!e)
        return 0;
    // The workspace object is made just to receive this one message and is freed right after it.
    object *workspace = static_cast<object *>(object_new(sym("nobox"), sym("workspace")));
    if (!workspace)
        return 0;
    object_method(workspace, sym("revealinfinder"), reinterpret_cast<void *>(qlong(e->diskfolder)),
                  gensym(e->filename.c_str()));
    object_free(workspace);
    return 1;
}

qlong cmd_listconflicts(Window *x, symbol *, void *, void *, void *) {
    // Conflicts are numbered from 1 to n inclusive, and a number that gives no entry is passed
    // over.
    const qlong n = x->collective ? xpcoll_numconflicts(x->collective) : 0;
    for (qlong i = 1; i <= n; i++)
        if (xpcentry *e = xpcoll_getconflict(x->collective, i))
            object_post(&x->ob, "conflict %ld: %s: device (%s), disk (%s)", long(i), e->filename.c_str(),
                        version_text(e->type, e->moddate, e->size).c_str(),
                        version_text(e->type, e->diskmoddate, e->disksize).c_str());
    return 1;
}

qlong cmd_refreshconflicts(Window *x, symbol *, void *, void *, void *) {
    window_update(x);
    return 1;
}

qlong has_selection(Window *x, symbol *) { return first_selected(x) ? 1 : 0; }
qlong always(Window *, symbol *) { return 1; }

void *window_updatecommand(Window *x, object *command) {
    auto name = qor::interface_hooks().record_name;
    // Without a hook, a command or a name the answer is -1, which stays apart from the 0 or 1 the
    // enablers here return.
    symbol *s = command && name ? name(command) : nullptr;
    return reinterpret_cast<void *>(s ? object_commandenabled(x, s) : qlong(-1));
}

void make_classes() {
    viewer_initclass();
    qorclass *c = class_new("resolveconflicts", qor::as_method(window_new), qor::as_method(window_free),
                            sizeof(Window), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(window_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(window_updatecommand), "updatecommand", ATOM_CANT, 0);
    const struct {
        const char *name;
        method fn, enabler;
    } commands[] = {
        {"revealinfinder", qor::as_method(cmd_revealinfinder), qor::as_method(has_selection)},
        {"listconflicts", qor::as_method(cmd_listconflicts), qor::as_method(always)},
        {"refreshconflicts", qor::as_method(cmd_refreshconflicts), qor::as_method(always)},
    };
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
    class_register(sym("nobox"), c);
    // Set only after registration, because resolveconflicts_show takes a non-null g_window as
    // leave to make objects. call_once does not run this function again after it returns early.
    g_window = c;
    qorclass *p = class_new("rcpreferences", nullptr, nullptr, sizeof(Preferences), nullptr, 0);
    if (p) {
        class_register(sym("nobox"), p);
        g_prefs = p;
    }
}

} // namespace

Window *window_of(object *patcher) {
    void *found = nullptr;
    return patcher && object_obex_lookup(patcher, sym("resolveconflicts_editor"), &found) == QERR_NONE
               ? static_cast<Window *>(found)
               : nullptr;
}

// Makes the row references run from 1 to the number of conflicts. With 3 rows and 5 conflicts it
// adds 4 and 5; with 5 rows and 3 conflicts it deletes 5, then 4. With equal counts the references
// already fit and only a redraw is asked for, since the entries behind them may differ.
void window_update(Window *x) {
    Viewer *v = viewer_of(x);
    if (!v || !v->dv)
        return;
    const qlong n = x->collective ? xpcoll_numconflicts(x->collective) : 0;
    qlong rows = jdataview_getnumrows(v->dv);
    if (rows < n) {
        std::vector<t_rowref> added;
        for (qlong r = rows + 1; r <= n; r++)
            added.push_back(reinterpret_cast<t_rowref>(intptr_t(r)));
        jdataview_addrows(v->dv, qlong(added.size()), added.data());
        // The rows are added in order at the end, so showing each in turn
        // ends with the view where showing the last one leaves it; each
        // showing scrolls and refills the visible rows, which made a
        // thousand conflicts take a thousand refills.
        jdataview_showrow(v->dv, added.back());
    } else if (rows > n) {
        for (; rows > n; rows--)
            jdataview_deleterow(v->dv, reinterpret_cast<t_rowref>(intptr_t(rows)));
    } else {
        jdataview_redrawrow(v->dv, nullptr);
    }
    // New rows go in at the end whatever the sort order, so the view is sorted again after each
    // change.
    jdataview_resort(v->dv);
}

} // namespace qor::conflicts

using namespace qor::conflicts;

// Can be called again for a patcher whose window is open: the same object is found, shown and
// brought up to date, and no second one is made.
extern "C" void resolveconflicts_show(object *patcher) {
    std::call_once(g_once, make_classes);
    if (!patcher || !g_window)
        return;
    Window *x = window_of(patcher);
    if (!x) {
        x = static_cast<Window *>(object_new(sym("nobox"), sym("resolveconflicts"), patcher));
        if (!x)
            return;
        // Stored in the extension so that the next call finds it through window_of; window_free
        // takes it out again.
        object_obex_storeflags(patcher, sym("resolveconflicts_editor"), x, OBEX_STORE_REF);
    }
    if (!x->window)
        return;
    object_method(x->window, sym("vis"));
    if (object *view = first_view(x->window))
        object_attr_setobj(view, sym("owner"), &x->ob);
    window_update(x);
}
