/*
** patcherview/view/patcherview_commands.h
** Menu items and toolbar buttons reach a view as commands: the owner
** answers first, then the view's own command table. Enablers read one
** selection summary per user event. Every command and enabler answers a
** plain qlong (0 or 1 for enablers), as the command model expects.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <cstddef>

struct patcherview;

extern "C" {

/* Registers a command of the view class with the view's dispatcher as its
   message; nonzero flags are kept (bit 0: the window's root view runs
   it). */
void patcherview_addcommand(qorclass *c, method function, method enabler, const char *name,
                            qlong flags);
/* Runs the command on its target view (owner first); the answer is the
   owner's or the command's. Dropped, answering the controller's value,
   inside an editing transaction. */
qlong patcherview_command(object *view, symbol *name, qlong argc, atom *argv);
/* The view that handles the command: the window's root view for a command
   with flag bit 0, else the view itself. */
object *patcherview_targetforcommand(object *view, symbol *name);
/* Refills the selection summary unless it was filled in this event. */
void patcherview_updateselectioninfo(object *view);
/* How often the summary has been refilled (tests and benches count it). */
qlong patcherview_selectioninfo_fills(object *view);

/* The do-nothing command and the always-true enabler that windows owning
   a view give the commands they only show (a search field's, a title's). */
qlong patcherview_donothing_enabler(object *x, symbol *name, void *a, void *b, void *c);
qlong patcherview_always_enable(object *x, symbol *name);

/* Enabler helpers. */
qlong patcherview_referenceitem_enable(object *view, symbol *name, symbol *label);
qlong patcherview_sidebartab_enable(object *view, symbol *name, symbol *tabname,
                                    qlong needselection, qlong *activeout, qlong setstate,
                                    qlong neededit);
qlong patcherview_canedit(object *view);
qlong patcherview_texteditor_focused(object *view);
qlong patcherview_focusedbox_menu_enable(object *view, symbol *item, qlong *handled);

/* Reveals (tinge 0) or tints the boxes the atoms name; the kept tinge
   component when keep, else null. */
void *patcherview_showboxes(object *view, qlong count, atom *atoms, atom *extra, qlong flag1,
                            qlong flag2, qlong tinge, qlong keep);

/* A key command's view method: (view, argument count, arguments, x, y),
   the point in patcher coordinates. Only methods registered so are run
   by key commands. */
typedef void (*patcherview_keycommand_fn)(object *view, qlong argc, atom *argv, double x, double y);
void patcherview_addkeycommand(qorclass *c, patcherview_keycommand_fn fn, const char *name);
/* The registered key-command method of that message, or null. */
patcherview_keycommand_fn patcherview_keycommand_lookup(symbol *name);

} // extern "C"

namespace qor {

/* A command of the view class: its function, its enabler and its flags
   (bit 0: the window's root view runs it). */
struct CommandRow {
    const char *name;
    method function, enabler;
    qlong flags;
};
void patcherview_addcommands(qorclass *c, const CommandRow *rows, size_t count);
template <size_t N> void patcherview_addcommands(qorclass *c, const CommandRow (&rows)[N]) {
    patcherview_addcommands(c, rows, N);
}

/* The window's root view (its "assoc" view), else the view itself. */
patcherview *patcherview_rootview(patcherview *x);
/* The command table, dispatch, enablers and the view's smaller services
   of menus and toolbars. */
void patcherview_commands_initclass(qorclass *c);
void patcherview_enablers_initclass(qorclass *c);
void patcherview_mapping_initclass(qorclass *c);
/* The key-command methods "insertobj", "zoomkey" and "keycommandmenu". */
void patcherview_keycommands_initclass(qorclass *c);
/* The command "edit": locks and unlocks the view. */
void patcherview_editmode_initclass(qorclass *c);
/* The File and View menus' commands: saving, select all, zoom,
   presentation, find, the inspector and console tabs. */
void patcherview_menucommands_initclass(qorclass *c);
/* The arranging commands: the selection handed to the editing
   controller's aligning, ordering, grouping and flag edits. */
void patcherview_arrange_initclass(qorclass *c);
/* The command-refresh object's function: the toolbar, then the menu bar. */
void patcherview_refresh_commands(patcherview *x);
/* The enablers of the class's own commands. */
qlong patcherview_copy_enable(object *view, symbol *name);
qlong patcherview_cut_enable(object *view, symbol *name);
qlong patcherview_paste_enable(object *view, symbol *name);
qlong patcherview_clear_enable(object *view, symbol *name);
qlong patcherview_dup_enable(object *view, symbol *name);
qlong patcherview_transform_enable(object *view, symbol *name);
qlong patcherview_mappingstab_enable(object *view, symbol *name);
qlong patcherview_snapshotstab_enable(object *view, symbol *name);
qlong patcherview_searchtab_enable(object *view, symbol *name);
qlong patcherview_referencetab_enable(object *view, symbol *name);

} // namespace qor
