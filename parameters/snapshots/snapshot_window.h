/*
** parameters/snapshots/snapshot_window.h
** The snapshot window ("snapshotwindow") and its list view box
** ("snapshotlistview"): the records both keep, and what the box's toolkit
** classes ask of them. The window shows the snapshots of one owner, found
** from the active window's selection, as a sidebar of a document window
** or free-standing. Main thread only.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "qor/types.h"

#include <functional>

namespace qor {
class SnapshotListViewComponent;
} // namespace qor

struct t_snapshotlistview {
    jbox b;
    symbol *fontname;
    double scrollpos;
    object *refobject; // the owner whose snapshots are listed
    object *owner;     // the window that receives the list's commands
    char focused;
    qlong selectedsnapshot;
    qlong rowtoedit;
    qlong draggedrow;
    qlong insertionindex;
    qlong lastselectedrow;
    qor::SnapshotListViewComponent *component; // owned; shown by the view
};

struct t_snapshotwindow {
    object ob;
    object *patcher;     // the generated patcher; attached
    object *patcherview; // attached
    t_snapshotlistview *listview;
    object *host;   // the document window's view holding the sidebar, or null
    object *holder; // the host's window
    object *activeview; // attached
    object *application; // attached
    object *owner;       // attached
    char dragging;
    char sidebarview; // the patcher view is the window's own, made for a drawer
};

extern "C" {

/* Registers the list view box class and the window class; again does
   nothing. */
void snapshotwindow_initclass(void);
/* A window showing the object's snapshots, in the host's drawer or
   (host null) in a window of its own; null when it cannot be made. */
t_snapshotwindow *snapshotwindow_new(object *shown, object *host);

/* Shows the snapshot sidebar of a document window's view: the one it has
   or a new one. */
void snapshotwindow_showsidebar(object *host);

/* Shows the snapshot window of its own, made once, in front and on the
   snapshots of the view's document. */
void snapshotwindow_open(object *view);

} // extern "C"

namespace qor {

// The window of its own the menu shows, or null before it or once it went.
t_snapshotwindow *snapshotwindow_ownwindow();

// The patcher-snapshots flag shared by every snapshot window.
bool snapshotwindow_patchersnapshots();
void snapshotwindow_setpatchersnapshots(bool on);

// What the window does; the commands call these too.
void snapshotwindow_checkselection(t_snapshotwindow *x);
void snapshotwindow_setowner(t_snapshotwindow *x, object *owner);
symbol *snapshotwindow_title(object *owner);
void snapshotwindow_commands_initclass(qorclass *c);
// The selected snapshot's index, or -1.
qlong snapshotwindow_selected(t_snapshotwindow *x);
// An owner edit inside the context that makes it undoable.
void snapshotwindow_edit(object *owner, const std::function<void()> &edit);

// The list view box.
void snapshotlistview_initclass();
void snapshotlistview_refresh(t_snapshotlistview *x);
void snapshotlistview_setrefobject(t_snapshotlistview *x, object *owner);
void snapshotlistview_setrowtoedit(t_snapshotlistview *x, qlong row);
void snapshotlistview_select(t_snapshotlistview *x, qlong row);
// Tells the window; then repaints.
void snapshotlistview_tellwindow(t_snapshotlistview *x, const char *message);

} // namespace qor
