/*
** parameters/snapshots/snapshot_window_commands.cpp
** The snapshot window's commands and their enablers, its command
** messages, and the autosave state its toolbar box shows.
*/
#include "parameters/snapshots/snapshot_window.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"
#include "parameters/snapshots/snapshot_list_view_component.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

namespace qor {

namespace {

// Gives the snapshot window its commands and messages. Each command pairs a function with an
// enabler; the enablers answer whether it may run and some also set its checked state, while the
// functions test their conditions again, returning -1 when they cannot act and 1 otherwise. Most
// work by sending a named message to the window's owner, with the selected row as the snapshot
// index. Taking, adding and deleting a snapshot run inside snapshotwindow_edit; undo, redo and
// autosave go through the controller of the active view's patcher. The tables at the end bind it
// all to the class.
symbol *sym(const char *text) { return gensym(text); }

using Window = t_snapshotwindow;

qlong always(Window *, symbol *) { return 1; }
qlong has_owner(Window *x, symbol *) { return x->owner != nullptr; }
// Row 0 is a real selection, so the test is for zero or more. The owner is tested first, so the
// selection is not asked for without one.
qlong has_selection(Window *x, symbol *) { return x->owner && snapshotwindow_selected(x) >= 0; }
// The method's presence is the whole answer: it is looked up but not called. cmd_add makes the
// same test, so the two must change together.
qlong can_add(Window *x, symbol *) { return x->owner && zgetfn(x->owner, sym("cansnapshot")); }
qlong has_snapshots(Window *x, symbol *) {
    return x->owner && reinterpret_cast<intptr_t>(object_method(x->owner, sym("getnumsnapshots"))) > 0;
}

// The command can always run; what matters is the state it sets, checked while the patcher view
// has the focus. Its function, cmd_nothing, has no effect.
qlong en_title(Window *x, symbol *s) {
    const bool focus = x->patcherview && object_method(x->patcherview, sym("hasfocus"));
    jmenu_command_setstate(s, focus ? 1 : 0);
    return 1;
}

// The flag is read without asking the window, so the state does not depend on which window the
// command came from.
qlong en_patchersnapshots(Window *, symbol *s) {
    jmenu_command_setstate(s, snapshotwindow_patchersnapshots() ? 1 : 0);
    return 1;
}

// Null when there is no active view or the view has no patcher, so callers must test the result
// before using it.
object *controller_of(Window *x) {
    object *patcher = x->activeview ? static_cast<object *>(object_attr_getobj(x->activeview, sym("patcher")))
                                    : nullptr;
    return patcher ? jpatcher_get_controller(patcher) : nullptr;
}

// Serves both commands and tells them apart by the command's symbol; a symbol other than "undo" is
// treated as redo.
qlong en_undo(Window *x, symbol *s) {
    object *c = controller_of(x);
    if (!c)
        return 0;
    const bool undo = s == sym("undo");
    if (!(undo ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c)))
        return 0;
    // Only the step on top of the stack counts. If it belongs to another category the command
    // stays off, so this window cannot undo unrelated patcher edits.
    symbol *category = undo ? jpatchercontroller_topundocategory(c) : jpatchercontroller_topredocategory(c);
    return category == sym("snapshotlist");
}

// Arguments of object_method are untyped and pointer-sized, so an index must be widened this way
// before it is passed.
void *as_arg(qlong n) { return reinterpret_cast<void *>(n); }

// For owner methods that take typed atoms. The untyped ones are called through object_method and
// as_arg instead; mixing the two would hand a method arguments in the wrong form.
void send_long(object *owner, const char *message, qlong index) {
    atom a;
    atom_setlong(&a, index);
    typedmess(owner, sym(message), 1, &a);
}

qlong cmd_closesidebar(Window *x, symbol *, void *, void *, void *) {
    // The active view is asked first and the host only when there is none. With neither, the
    // command still counts as handled.
    object *to = x->activeview ? x->activeview : x->host;
    if (to)
        object_method(to, sym("closesidebar"));
    return 1;
}

// For commands registered only for the sake of their enabler.
qlong cmd_nothing(Window *, symbol *, void *, void *, void *) { return 1; }

qlong cmd_patchersnapshots(Window *x, symbol *, void *, void *, void *) {
    snapshotwindow_setpatchersnapshots(!snapshotwindow_patchersnapshots());
    // The flag must be flipped first, so that the check runs under the new setting.
    snapshotwindow_checkselection(x);
    return 1;
}

qlong cmd_restore(Window *x, symbol *, void *, void *, void *) {
    const qlong at = snapshotwindow_selected(x);
    if (!x->owner || at < 0)
        return -1;
    // Sent directly, without the snapshotwindow_edit wrapper that taking, adding and deleting use.
    send_long(x->owner, "restore", at);
    return 1;
}

qlong cmd_snapshot(Window *x, symbol *, void *, void *, void *) {
    const qlong at = snapshotwindow_selected(x);
    object *owner = x->owner;
    if (!owner || at < 0)
        return -1;
    // Both messages belong to one edit. The index is captured beforehand, so they address the same
    // snapshot even if the selection moves in between.
    snapshotwindow_edit(owner, [owner, at] {
        send_long(owner, "snapshot", at);
        object_method(owner, sym("setcurrentsnapshot"), as_arg(at));
    });
    return 1;
}

qlong cmd_add(Window *x, symbol *, void *, void *, void *) {
    object *owner = x->owner;
    if (!owner || !zgetfn(owner, sym("cansnapshot")))
        return -1;
    // Read before the edit, because the old count is the index sent with the new snapshot: with
    // three snapshots, "addsnapshot" gets 3.
    const qlong count = reinterpret_cast<intptr_t>(object_method(owner, sym("getnumsnapshots")));
    // The row on which the owner bases the proposed name; -1 when there is no list view.
    const qlong from = x->listview ? x->listview->lastselectedrow : -1;
    auto *name = static_cast<symbol *>(object_method(owner, sym("proposename"), as_arg(from)));
    snapshotwindow_edit(owner, [owner, count, name] {
        atom a[2];
        atom_setlong(a, count);
        atom_setsym(a + 1, name ? name : sym(""));
        // The second atom is always filled but only counted when the name has text, so an empty
        // proposal sends the index alone.
        typedmess(owner, sym("addsnapshot"), name && name->name[0] ? 2 : 1, a);
    });
    // Asked after the edit, so it reflects the add. The list is then refreshed before the
    // selection is set, since the new row has to be there to be selected.
    const qlong current = reinterpret_cast<intptr_t>(object_method(owner, sym("getcurrentsnapshot")));
    if (x->listview) {
        snapshotlistview_refresh(x->listview);
        snapshotlistview_select(x->listview, current);
    }
    return 1;
}

qlong cmd_edit(Window *x, symbol *, void *, void *, void *) {
    const qlong at = snapshotwindow_selected(x);
    // Editing happens in a row of the list, so this command needs the list view as well as an
    // owner and a selection.
    if (!x->owner || at < 0 || !x->listview)
        return -1;
    snapshotlistview_setrowtoedit(x->listview, at);
    return 1;
}

qlong cmd_toggleembed(Window *x, symbol *, void *, void *, void *) {
    const qlong at = snapshotwindow_selected(x);
    if (!x->owner || at < 0)
        return -1;
    const qlong embedded = reinterpret_cast<intptr_t>(object_method(x->owner, sym("getembedsnapshot"), as_arg(at)));
    // The state is read from the owner just before and turned round: a nonzero answer sends 0, and
    // 0 sends 1.
    object_method(x->owner, sym("setembedsnapshot"), as_arg(at), as_arg(embedded ? 0 : 1));
    return 1;
}

qlong cmd_delete(Window *x, symbol *, void *, void *, void *) {
    const qlong at = snapshotwindow_selected(x);
    object *owner = x->owner;
    if (!owner || at < 0)
        return -1;
    snapshotwindow_edit(owner, [owner, at] { send_long(owner, "deletesnapshot", at); });
    // The rows still show the deleted snapshot until the list is read again.
    if (x->listview)
        snapshotlistview_refresh(x->listview);
    return 1;
}

qlong cmd_exportall(Window *x, symbol *, void *, void *, void *) {
    if (!x->owner)
        return -1;
    object_method(x->owner, sym("exportallsnapshots"));
    return 1;
}

qlong cmd_export(Window *x, symbol *, void *, void *, void *) {
    const qlong at = snapshotwindow_selected(x);
    if (!x->owner || at < 0)
        return -1;
    send_long(x->owner, "exportsnapshot", at);
    return 1;
}

qlong cmd_import(Window *x, symbol *, void *, void *, void *) {
    if (!x->owner)
        return -1;
    object_method(x->owner, sym("importsnapshots"));
    return 1;
}

qlong cmd_undo(Window *x, symbol *s, void *, void *, void *) {
    object *c = controller_of(x);
    // The enabler is asked again at the moment of running, since the top step may have changed
    // since the command was last updated.
    if (!c || !en_undo(x, s))
        return -1;
    // The command's symbol doubles as the controller's message, so "undo" and "redo" need no
    // branch here.
    object_method(c, s);
    return 1;
}

// ---- messages ----

void *updatecommand(Window *x, object *command, qlong *handled) {
    return controller_updatecommand(&x->ob, command, handled);
}

void refreshcommands(Window *x) {
    // Goes through the first view of the window's own patcher, not the active view; without a view
    // nothing is sent.
    object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
    if (view)
        object_method(view, sym("commandupdate"));
}

qlong toolbarcommandvisible(Window *x, symbol *command) {
    if (command != sym("sidebarpatchersnapshots"))
        return 1;
    // Hidden only when the owner exists and is not itself a patcher; without an owner the button
    // stays.
    return !x->owner || jpatcher_is_patcher(x->owner);
}

void doubleclicked(Window *x) {
    // The null symbol passed on is harmless, as cmd_restore does not read it.
    if (snapshotwindow_selected(x) >= 0)
        cmd_restore(x, nullptr, nullptr, nullptr, nullptr);
}

void deleteselected(Window *x) { cmd_delete(x, nullptr, nullptr, nullptr, nullptr); }

void *getautosavestate(Window *x) {
    return as_arg(x->owner ? object_attr_getlong(x->owner, sym("autosavesnapshot")) : 0);
}

void setautosavestate(Window *x, qlong on) {
    if (!x->owner)
        return;
    // Reduced to 0 or 1 so that the comparison with the attribute below holds: an argument of 5
    // becomes 1.
    const qlong want = on ? 1 : 0;
    if (object *c = controller_of(x))
        jpatchercontroller_autosavesnapshot(c, x->owner, want);
    // The controller's step changes nothing when it cannot name the owner
    // as its patcher or one of its boxes: the box must not show a state
    // the list does not have.
    if (object_attr_getlong(x->owner, sym("autosavesnapshot")) != want)
        object_attr_setlong(x->owner, sym("autosavesnapshot"), want);
    // Sent last, once both ways of setting the attribute have been tried, so listeners read the
    // settled state.
    object_notify(x, sym("updateautosavesnapshotstate"), nullptr);
}

// Hands out the view the window already holds; none is made here.
void *makepatcherview(Window *x) { return x->patcherview; }

} // namespace

void snapshotwindow_commands_initclass(qorclass *c) {
    const struct {
        const char *name;
        method fn;
        method enabler;
    } commands[] = {
        {"closesidebar", as_method(cmd_closesidebar), as_method(always)},
        {"titleenabler", as_method(cmd_nothing), as_method(en_title)},
        {"sidebarpatchersnapshots", as_method(cmd_patchersnapshots), as_method(en_patchersnapshots)},
        {"snapshotwindowrestore", as_method(cmd_restore), as_method(has_selection)},
        {"snapshotwindowsnapshot", as_method(cmd_snapshot), as_method(has_selection)},
        {"snapshotwindowaddsnapshot", as_method(cmd_add), as_method(can_add)},
        {"snapshotwindoweditsnapshot", as_method(cmd_edit), as_method(has_selection)},
        {"snapshotwindowtoggleembedsnapshot", as_method(cmd_toggleembed), as_method(has_selection)},
        {"snapshotwindowdeletesnapshot", as_method(cmd_delete), as_method(has_selection)},
        {"exportallsnapshots", as_method(cmd_exportall), as_method(has_snapshots)},
        {"exportsnapshot", as_method(cmd_export), as_method(has_selection)},
        {"importsnapshots", as_method(cmd_import), as_method(has_owner)},
        {"autosavesnapshotenabler", as_method(cmd_nothing), as_method(has_owner)},
        {"undo", as_method(cmd_undo), as_method(en_undo)},
        {"redo", as_method(cmd_undo), as_method(en_undo)},
    };
    // The enabler travels with its function, so a new command needs just one row in the table
    // above.
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
    const struct {
        const char *name;
        method m;
    } messages[] = {
        {"updatecommand", as_method(updatecommand)},
        {"refreshcommands", as_method(refreshcommands)},
        {"toolbarcommandvisible", as_method(toolbarcommandvisible)},
        {"doubleclicked", as_method(doubleclicked)},
        {"deleteselectedsnapshot", as_method(deleteselected)},
        {"getautosavesnapshotstate", as_method(getautosavestate)},
        {"setautosavesnapshotstate", as_method(setautosavestate)},
        {"makepatcherview", as_method(makepatcherview)},
    };
    // ATOM_CANT marks the arguments as untyped, so these messages cannot be sent from a patcher
    // and the callers must match each signature exactly.
    for (const auto &m : messages)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
}

} // namespace qor
