/*
** parameters/snapshots/snapshot_window.cpp
** The snapshot window ("snapshotwindow"): its generated patcher with the
** list view box, the sidebar or free-standing view, following the active
** window, the owner found from the selection, and the title.
*/
#include "parameters/snapshots/snapshot_window.h"

#include "parameters/snapshots/snapshot_list_view_component.h"
#include "patcher/patchers/generated_patcher.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <map>
#include <mutex>

namespace {

// Runs a window that lists the snapshots of one owner and keeps that owner in step with what is
// selected in a document. window_new builds the patcher, its list box and a view, and attaches the
// record to the objects it must hear from; window_notify turns their messages into new checks.
// follow_window picks the view to watch, snapshotwindow_checkselection finds the owner in it, and
// snapshotwindow_setowner passes it to list, title and toolbar. The sidebar map and the
// free-standing pointer let the show and open calls reuse a window, so window_free must clear them
// before the record goes.
constexpr double kRect[4] = {600, 100, 250, 600};
// A window of its own is as wide as the drawer's tab: at 250 its toolbar
// has no room for the autosave box and the patcher-snapshots switch, and
// a person could not reach them.
constexpr double kOwnWindowWidth = 400;

qorclass *g_class = nullptr;
bool g_patchersnapshots = true;
// The sidebar of each host, so that the tab shows the one it has.
std::map<object *, t_snapshotwindow *> g_sidebars;
// The one window of its own, so that the menu brings it back to front.
t_snapshotwindow *g_freestanding = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// The application object hangs on the symbol "qor"; one that is no longer valid is treated as
// absent.
object *application() {
    object *app = sym("qor")->thing;
    return app && !object_isnogood(app) ? app : nullptr;
}

// A window without a view counts as hidden.
bool visible(t_snapshotwindow *x) {
    return x->patcherview && object_attr_getchar(x->patcherview, sym("visible"));
}

object *the_patcher(object *view) {
    return view ? static_cast<object *>(object_attr_getobj(view, sym("patcher"))) : nullptr;
}

// Stretches the list box over the whole view. A view rect of 600, 100, 250, 600 gives a box at 0,
// 0 that is 250 wide and 600 high; an unreadable or empty size leaves the box as it was.
void fit_box(t_snapshotwindow *x) {
    if (!x->listview || !x->patcherview)
        return;
    double r[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(x->patcherview, sym("rect"), 4, r) < 4 || r[2] <= 0 || r[3] <= 0)
        return;
    const qrect box = {0, 0, r[2], r[3]};
    jbox_set_patching_rect(&x->listview->b.b_ob, &box);
}

// A sidebar makes its own view on the patcher, while a free-standing window takes the view the
// patcher opens. sidebarview records which it was, since only the first kind is freed by this
// window.
void make_patcherview(t_snapshotwindow *x) {
    if (x->patcherview) {
        object_detach_byptr(x, x->patcherview);
        // Tests the flag of the old view, so it has to come before the flag is set for the new
        // one.
        if (x->sidebarview)
            object_free(x->patcherview);
        x->patcherview = nullptr;
    }
    x->sidebarview = x->host ? 1 : 0;
    if (x->host) {
        atom args[2];
        atom_setobj(args, x->patcher);
        atom_setsym(args + 1, sym(""));
        x->patcherview = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, args));
    } else {
        // The patcher is shown first so that there is a view to ask for on the next line.
        object_method(x->patcher, sym("vis"));
        x->patcherview = jpatcher_get_firstview(x->patcher);
    }
    if (!x->patcherview)
        return;
    // The attachment brings the view's "rect" changes to window_notify, which refits the list box.
    object_attach_byptr(x, x->patcherview);
    object_attr_setobj(x->patcherview, sym("owner"), x);
}

// Keeps the window attached to one active view at a time. The early return avoids attaching twice
// to the same view, and null only detaches.
void set_activeview(t_snapshotwindow *x, object *view) {
    if (x->activeview == view)
        return;
    if (x->activeview)
        object_detach_byptr(x, x->activeview);
    x->activeview = view;
    if (view)
        object_attach_byptr(x, view);
}

object *active_window(t_snapshotwindow *x) {
    object *app = x->application;
    return app ? static_cast<object *>(object_attr_getobj(app, sym("activewindow"))) : nullptr;
}

// The front tab's view of a document window's view.
object *front_tab(object *view) {
    object *tab = nullptr;
    // A view that does not know the message has no tabs to ask about and stands for itself.
    if (view && zgetfn(view, sym("currenttabpatcherview")))
        object_method(view, sym("currenttabpatcherview"), &tab);
    return tab ? tab : view;
}

// A window of its own shows the document window in front: a tool window
// (its patcher not editable) leaves it showing the last one, so that the
// list stays in reach while another tool is used.
void follow_document_window(t_snapshotwindow *x, object *assoc) {
    if (!assoc || assoc == x->patcherview || object_classname(assoc) != sym("patcherview"))
        return;
    object *view = front_tab(assoc);
    object *patcher = the_patcher(view);
    // Besides uneditable patchers, a view already watched is passed over, so bringing the same
    // document to the front again does not repeat the check.
    if (view == x->activeview || !patcher || object_attr_getlong(patcher, sym("noedit")))
        return;
    set_activeview(x, view);
    qor::snapshotwindow_checkselection(x);
}

void follow_window(t_snapshotwindow *x, object *wind) {
    object *assoc = wind && zgetfn(wind, sym("getassoc"))
                        ? static_cast<object *>(object_method(wind, sym("getassoc")))
                        : nullptr;
    if (!x->host) {
        follow_document_window(x, assoc);
        return;
    }
    // A sidebar reacts only when its host's own window comes to the front, and not when that
    // window already shows the watched view. It then takes the host's front tab, not the view the
    // window reports.
    if (assoc == x->patcherview || (assoc && assoc == x->activeview) || wind != x->holder)
        return;
    set_activeview(x, front_tab(x->host));
    qor::snapshotwindow_checkselection(x);
}

void follow_active_window(t_snapshotwindow *x) { follow_window(x, active_window(x)); }

// The object of the only selected box, or null with no or several boxes;
// *any is whether anything is selected.
object *selected_owner(object *view, bool *any) {
    *any = false;
    qlong n = 0;
    atom *boxes = nullptr;
    object *found = nullptr;
    if (view && object_attr_getvalueof(view, sym("selectedboxes"), &n, &boxes) == QERR_NONE && n > 0) {
        *any = true;
        // With several boxes, or one that cannot keep snapshots, the result is null while *any
        // stays true. The caller needs the difference: only an empty selection falls back to the
        // patcher.
        if (n == 1 && atom_gettype(boxes) == ATOM_OBJ)
            if (object *o = jbox_get_object(static_cast<object *>(atom_getobj(boxes))))
                if (zgetfn(o, sym("cansnapshot")))
                    found = o;
    }
    // The attribute call allocates the atom array, and it is freed here whether or not an owner
    // was found.
    if (boxes)
        sysmem_freeptr(boxes);
    return found;
}

// One object may play several parts, such as host and active view, so the tests for the active
// view, owner and patcher view are separate and not a chain.
void window_notify(t_snapshotwindow *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free")) {
        if (sender == x->patcher) {
            // The pointers are cleared because the objects go with the patcher; window_free, which
            // runs later, then finds nothing of it left to free.
            if (x->patcherview)
                object_detach_byptr(x, x->patcherview);
            object_detach_byptr(x, x->patcher);
            x->patcher = nullptr;
            x->patcherview = nullptr;
            x->listview = nullptr;
            // The record is still in use by this notification, so its own release is put off with
            // defer_low.
            defer_low(
                x, [](void *w, symbol *, short, atom *) { object_free(w); }, nullptr, 0, nullptr);
            return;
        }
        if (sender == x->host) {
            // The document window goes, and its sidebar with it.
            object_detach_byptr(x, x->host);
            g_sidebars.erase(x->host);
            x->host = nullptr;
            // Cleared with the host, so that nothing compares against a window that is on its way
            // out.
            x->holder = nullptr;
            if (x->activeview == sender)
                x->activeview = nullptr;
            defer_low(
                x, [](void *w, symbol *, short, atom *) { object_free(w); }, nullptr, 0, nullptr);
            return;
        }
        if (sender == x->activeview)
            x->activeview = nullptr;
        if (sender == x->owner) {
            // Forgotten first: an owner on its way out is not detached from.
            x->owner = nullptr;
            // The list drops its pointer to the outgoing owner before the call below sets it
            // again.
            if (x->listview)
                x->listview->refobject = nullptr;
            // With the owner already null this skips the detach, but still empties the list and
            // resets the title and toolbar.
            qor::snapshotwindow_setowner(x, nullptr);
        }
        if (sender == x->patcherview)
            x->patcherview = nullptr;
        return;
    }
    if (msg == sym("attr_modified")) {
        // The changed attribute comes in as data and is asked for its name; without data no branch
        // matches.
        auto *name = data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
        if (sender == x->application && name == sym("activewindow"))
            follow_active_window(x);
        else if (sender == x->patcherview && name == sym("rect"))
            fit_box(x);
        else if (sender == x->activeview && name == sym("selectedboxes") && !x->dragging)
            qor::snapshotwindow_checkselection(x);
        else if (sender == x->owner && name == sym("snapshotvalid"))
            qor::snapshotwindow_checkselection(x);
        else if (sender == x->owner && (name == sym("autosave") || name == sym("autosavesnapshot")))
            // An undo sets the switch behind the toolbar's back.
            object_notify(x, sym("updateautosavesnapshotstate"), nullptr);
        return;
    }
    // Selection changes during a drag are ignored, and one check at its end catches up with
    // whatever was selected meanwhile.
    if (sender == x->activeview && msg == sym("startdrag")) {
        x->dragging = 1;
    } else if (sender == x->activeview && msg == sym("enddrag")) {
        x->dragging = 0;
        qor::snapshotwindow_checkselection(x);
    } else if (sender == x->owner && msg == sym("snapshotlistchanged")) {
        // The rows are rebuilt first because the check below may return early while a row is being
        // edited.
        if (x->listview)
            qor::snapshotlistview_refresh(x->listview);
        qor::snapshotwindow_checkselection(x);
    }
}

object *object_arg(qlong argc, atom *argv, qlong i) {
    return argc > i && argv && atom_gettype(argv + i) == ATOM_OBJ ? static_cast<object *>(atom_getobj(argv + i))
                                                                  : nullptr;
}

void *window_new(symbol *, qlong argc, atom *argv) {
    object *shown = object_arg(argc, argv, 0);
    object *host = object_arg(argc, argv, 1);
    auto *x = static_cast<t_snapshotwindow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->application = application();
    // The window in front before this one shows itself.
    object *noted = active_window(x);
    // The settings go to the patcher as values: a translated title may hold
    // anything message text would read otherwise.
    dictionary *settings = dictionary_new();
    // The rect becomes 600, 100, 250, 600 for a sidebar and 600, 100, 400, 600 for a window of its
    // own.
    const double width = host ? kRect[2] : kOwnWindowWidth;
    atom rect[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(rect + i, i == 2 ? width : kRect[i]);
    dictionary_appendatoms(settings, sym("defrect"), 4, rect);
    dictionary_appendatoms(settings, sym("rect"), 4, rect);
    dictionary_appendsym(settings, sym("title"), gensym_tr("snapshots"));
    dictionary_appendlong(settings, sym("presentation"), 0);
    // Besides blocking edits, this is the mark follow_document_window looks for, so a snapshot
    // window never takes another one for a document.
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), sym("snapshots"));
    x->patcher = qor::generated_patcher_new(settings);
    if (!x->patcher) {
        object_error(&x->ob, "could not make the snapshot window's patcher");
        return x;
    }
    jcolor_linkcolor(x->patcher, sym("inspector_background"), sym("locked_bgcolor"));
    object_attr_setchar(x->patcher, sym("locked"), 1);
    object_attr_setchar(x->patcher, sym("enablehscroll"), 0);
    object_attr_setchar(x->patcher, sym("enablevscroll"), 0);
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
    auto *box = newobject_sprintf(x->patcher, "@qorclass snapshotlistview @patching_rect %.2f %.2f %.2f %.2f", 0.0,
                                  0.0, width, kRect[3]);
    // The new box may hold the list view or be one itself, so both are tested by class name before
    // the cast.
    object *held = box ? jbox_get_object(box) : nullptr;
    if (held && object_classname(held) == sym("snapshotlistview"))
        x->listview = reinterpret_cast<t_snapshotlistview *>(held);
    else if (box && object_classname(box) == sym("snapshotlistview"))
        x->listview = reinterpret_cast<t_snapshotlistview *>(box);
    if (x->listview) {
        // The way back from the list to this window, which receives its commands.
        x->listview->owner = &x->ob;
        object_attach_byptr(x, x->listview);
    }
    // Must be set before make_patcherview, which decides by it what kind of view to make.
    x->host = host;
    if (host) {
        make_patcherview(x);
        // Filled in through the pointer; follow_window later compares the active window with it.
        object_method(host, sym("getholder"), &x->holder);
        g_sidebars[host] = x;
        object_attach_byptr(x, host);
        object_method(host, sym("setdocwindowview"), x->patcherview);
        set_activeview(x, host);
        object *tab = nullptr;
        object_method(host, sym("currenttabpatcherview"), &tab);
        // The host is watched first and gives way to its front tab, when it has one, since the
        // selection is made in the tab.
        if (tab)
            set_activeview(x, tab);
    } else {
        make_patcherview(x);
    }
    qor::snapshotwindow_setowner(x, shown);
    fit_box(x);
    if (x->application)
        object_attach_byptr(x, x->application);
    // A window of its own may have come to the front when it was shown, so asking now could give
    // this very window. It uses the one noted earlier; a sidebar can ask again.
    follow_window(x, host ? active_window(x) : noted);
    return x;
}

void window_free(t_snapshotwindow *x) {
    // Searched by value, not by host, because the host pointer may already have been cleared by
    // window_notify.
    for (auto it = g_sidebars.begin(); it != g_sidebars.end();)
        it = it->second == x ? g_sidebars.erase(it) : std::next(it);
    if (g_freestanding == x)
        g_freestanding = nullptr;
    object *host = x->host;
    x->host = nullptr;
    if (x->application)
        object_detach_byptr(x, x->application);
    set_activeview(x, nullptr);
    if (host)
        object_detach_byptr(x, host);
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = nullptr;
    object *patcher = x->patcher;
    // Only a view made for a sidebar is freed here. It goes before the patcher it shows; a
    // free-standing window's view is left to the patcher.
    if (x->patcherview) {
        object_detach_byptr(x, x->patcherview);
        if (x->sidebarview)
            object_free(x->patcherview);
    }
    x->patcherview = nullptr;
    if (patcher) {
        // Detached before the free. Otherwise the patcher's "free" would reach window_notify,
        // which would schedule a second release of this record.
        object_detach_byptr(x, patcher);
        x->patcher = nullptr;
        object_free(patcher);
    }
}

void make_class() {
    qorclass *c = class_new("snapshotwindow", qor::as_method(window_new), qor::as_method(window_free),
                            sizeof(t_snapshotwindow), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(window_notify), "notify", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("patcherview"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(t_snapshotwindow, patcherview)));
    class_addattr(c, attr_offset_new(sym("patcher"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(t_snapshotwindow, patcher)));
    // Readable but not settable: a change of owner has to move the attachment and update list and
    // title as well, which snapshotwindow_setowner does.
    class_addattr(c, attr_offset_new(sym("owner"), sym("object"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_snapshotwindow, owner)));
    qor::snapshotwindow_commands_initclass(c);
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void snapshotwindow_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // The list view class comes first because window_new creates such a box by its class name.
        qor::snapshotlistview_initclass();
        make_class();
    });
}

t_snapshotwindow *snapshotwindow_new(object *shown, object *host) {
    snapshotwindow_initclass();
    atom args[2];
    atom_setobj(args, shown);
    atom_setobj(args + 1, host);
    return static_cast<t_snapshotwindow *>(object_new_typed(sym("nobox"), sym("snapshotwindow"), 2, args));
}

void snapshotwindow_showsidebar(object *host) {
    if (!host)
        return;
    auto it = g_sidebars.find(host);
    // An existing sidebar is put back into the drawer and checked again, since the check does
    // nothing while its view is hidden.
    if (it != g_sidebars.end() && it->second->patcherview) {
        object_method(host, sym("setdocwindowview"), it->second->patcherview);
        qor::snapshotwindow_checkselection(it->second);
        return;
    }
    object *tab = nullptr;
    object_method(host, sym("currenttabpatcherview"), &tab);
    // The new sidebar starts with the patcher of the front tab as its owner, or with the host's
    // own when there is no tab.
    snapshotwindow_new(the_patcher(tab ? tab : host), host);
}

void snapshotwindow_open(object *view) {
    t_snapshotwindow *x = g_freestanding;
    if (x && x->patcher) {
        object_method(x->patcher, sym("vis"));
    } else {
        object *patcher = the_patcher(front_tab(view));
        // The patcher of a tool window is no document, so the new window starts without an owner
        // instead.
        if (patcher && object_attr_getlong(patcher, sym("noedit")))
            patcher = nullptr;
        x = snapshotwindow_new(patcher, nullptr);
        if (!x || !x->patcher)
            return;
        // Remembered only once it has a patcher, so a failed attempt is tried anew at the next
        // call.
        g_freestanding = x;
    }
    // Applies to a reused and a new window alike: the given view wins over what was followed
    // before, unless it belongs to a tool window.
    follow_document_window(x, view);
}

} // extern "C"

namespace qor {

// The patcher is tested too because the record outlives it for a while: window_notify clears the
// pointer at once but frees the record later.
t_snapshotwindow *snapshotwindow_ownwindow() { return g_freestanding && g_freestanding->patcher ? g_freestanding : nullptr; }

bool snapshotwindow_patchersnapshots() { return g_patchersnapshots; }
void snapshotwindow_setpatchersnapshots(bool on) { g_patchersnapshots = on; }

void snapshotwindow_checkselection(t_snapshotwindow *x) {
    // A hidden window keeps its old owner, which saves work but means it must be checked again
    // when shown.
    if (!x || !visible(x))
        return;
    bool any = false;
    object *owner = selected_owner(x->activeview, &any);
    // The patcher stands in only when nothing is selected and the shared flag is on. One selected
    // box that cannot keep snapshots leaves the owner null and the list empty.
    if (!any && g_patchersnapshots) {
        object *patcher = the_patcher(x->activeview);
        if (patcher && zgetfn(patcher, sym("cansnapshot")))
            owner = patcher;
    }
    // While a row is being edited and the owner is the same, the list is left alone so that the
    // edit is not disturbed. A different owner still goes through.
    if (owner == x->owner && x->listview && x->listview->rowtoedit != -1)
        return;
    snapshotwindow_setowner(x, owner);
    fit_box(x);
}

void snapshotwindow_setowner(t_snapshotwindow *x, object *owner) {
    // Only the attachment depends on a change. List, title and toolbar are updated even for the
    // same owner, as its snapshots may have changed.
    if (x->owner != owner) {
        if (x->owner)
            object_detach_byptr(x, x->owner);
        x->owner = owner;
        if (owner)
            object_attach_byptr(x, owner);
    }
    if (x->listview)
        snapshotlistview_setrefobject(x->listview, owner);
    if (x->patcher)
        object_attr_setsym(x->patcher, sym("title"), snapshotwindow_title(owner));
    // The toolbar's autosave switch shows the state of the current owner and has to be read again.
    object_notify(x, sym("updateautosavesnapshotstate"), nullptr);
}

// The label is "patcher" for a patcher, else the name the object gives for itself, else its class
// name. An object naming itself "foo" gives "foo snapshots", subject to translation.
symbol *snapshotwindow_title(object *owner) {
    if (!owner)
        return gensym_tr("snapshots");
    const char *label = nullptr;
    if (jpatcher_is_patcher(owner))
        label = "patcher";
    else if (zgetfn(owner, sym("helpname"))) {
        char name[256] = {0};
        object_method(owner, sym("helpname"), name);
        if (name[0])
            return [&] {
                char text[512];
                sprintf_tr(text, "%s snapshots", name);
                return gensym(text);
            }();
    }
    // Reached without a label when the object has no "helpname" method or left the name empty.
    if (!label)
        label = object_classname(owner)->name;
    char text[512];
    sprintf_tr(text, "%s snapshots", label);
    return gensym(text);
}

qlong snapshotwindow_selected(t_snapshotwindow *x) {
    if (!x || !x->listview || !x->listview->component)
        return -1;
    const int at = x->listview->component->getListBox().getSelectedSnapshot();
    // The row that stands for a snapshot still to be made is no stored one, so selecting it counts
    // as no selection.
    return at >= 0 && !x->listview->component->getModel().isNewRow(at) ? at : -1;
}

// The edit is run at once between begin and end, so changes it puts off until later fall outside
// the context.
void snapshotwindow_edit(object *owner, const std::function<void()> &edit) {
    eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_SNAPSHOT, owner, nullptr);
    edit();
    eventcontext_end();
}

} // namespace qor
