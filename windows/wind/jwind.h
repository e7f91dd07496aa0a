/*
** windows/wind/jwind.h
** The document window object: class "jwind", made by name for its owner
** (the object whose content it shows), asking the owner every document
** question (title, dirty state, file, visibility), sending commands to its
** command target, standing in the order of windows (native stacking once
** drawn, the order made and brought forward in before), and walked and
** closed as a whole by "iterate" and "closeall". Once the toolkit runs, a
** shown window is a QorTopLevelWindow whose content is what its owner
** answers to "getcomponent".
*/
#pragma once

#include "qor/types.h"
#include "qor/class.h"
#include "qor/window.h"

#include <vector>

class QorTopLevelWindow;

struct t_jwind {
    object w_ob;
    object *w_assoc;     /* the owner: the object it shows (a patcher's view), or null */
    char w_active;       /* the window the user works in; at most one is */
    char w_zoomed;       /* fills the screen */
    object *w_commandtarget;      /* the view that takes the window's commands */
    QorTopLevelWindow *w_window;  /* the native window, once shown with a toolkit */
    qlong w_refcount;             /* while above 0, closing only hides the window */
    /* The legacy "window" messages gather a batch that "exec" applies. */
    symbol *w_pendingflags[20];
    atom w_pendingrect[4];        /* left, top, width, height */
    qlong w_pendingcount;         /* 0..20 */
    char w_pendingkind;           /* 0 none, 1 the owner's "rect", 2 its "windowrect" */
    char w_hasmenu;
    int32_t w_contentlimits[4];   /* min width, min height, max width, max height; all 0: none */
    void *w_repaint;              /* the queue element that repaints once per pass */
};

extern "C" {

/* The class, registered in "nobox"; once. */
void jwind_initclass();
/* The native window for the window's owner, once the toolkit runs and
   the owner has content: the owner's "windowrect" whole when x or y is
   nonzero, else only its size (the cascade keeps the place). */
void jwind_makewind(t_jwind *x);
/* The class's destructor. */
void jwind_free(t_jwind *x);
/* A new window for its owner (the object it shows, such as a patcher's
   view), on top of the others and active: the class made by name with
   the owner as its one atom. Null without an owner; the window asks the
   owner its title, dirty state, file and visibility. */
t_jwind *jwind_new(object *owner);
/* The window showing that object, the top one first; null when none. */
object *jwind_findassoc(object *assoc);
/* The patcher a window shows: its owner when that is a patcher, else the
   owner's "patcher" (a view's); null for none. */
object *jwind_getpatcher(object *window);
/* Clears the application's "activewindow" and "activenonfloatingwindow"
   where they name this window (it hides or is freed). */
void jwind_checkactive(object *window);
/* The active window, or null. */
object *jwind_getactive();
/* 1 unless a window's "zoomed" is set. */
qlong jwind_canfullscreen();
/* The windows from the bottom (0) to the top. */
qlong jwind_getcount();
object *jwind_getat(qlong index);
/* The window order: the front window, and the window behind (next) or
   in front of (prev) one; null at the end. Native windows follow the
   window manager's stacking; windows not yet drawn follow the order they
   were made and brought forward in. */
object *jwind_gettopwindow();
object *jwind_getnext(object *window);
object *jwind_getprev(object *window);
/* "Untitled" and the next number. */
symbol *jwind_nextuntitled();
/* The prefix of untitled names: "Untitled". */
const char *jwind_getuntitledprefix();
/* A window came back under an untitled name with this number: later
   untitled names take numbers above it. */
void jwind_setuntitlednum_inuse(qlong number);
/* Calls fn(owner, arg, window) for each window that has an owner, the
   last index first; the walk ends at the first non-zero answer, which is
   answered (0 when none). */
qlong jwind_iterate(qlong (*fn)(object *owner, void *arg, object *window), void *arg);
/* Closes the windows that have a close button, the last index first,
   then every other one; -1 at the first that refused, else 0. */
qlong jwind_closeall();
/* Closing: the owner may refuse ("forbidclose") or answer the question
   ("okclose"), else the user is asked to save a dirty document; dirty
   subpatcher windows are asked first. 0 when the window closed (or hid,
   while referenced), -1 when refused or cancelled. */
qlong jwind_close(object *window);
/* Saving through the owner: its own "rawsave", else its file path, else
   the save dialog. 0 when saved. */
qlong jwind_save(object *window);
qlong jwind_saveas(object *window);
/* One window flag of the legacy messages ("grow", "nofloat", "maximize",
   ...) applied through the window's attributes; others are ignored. */
void jwind_jw_process(object *window, symbol *flag);
/* The legacy "window" messages describing the window, each after the
   leading symbol, into the buffer; nothing without a native window. */
void jwind_savewindow(object *window, void *buffer, symbol *leading);
/* The native handle of the window, or null; the window with that handle. */
void *jwind_getsyswind(object *window);
object *jwind_fromsyswind(void *handle);
/* The window whose owner's "getnativewind" (else its own handle) is the
   handle, in window order; null when none. */
object *jwind_withnativehandle(void *handle);
/* Every owner hears "refreshscrollbarmode". (Its "processactive" and
   the hiding of temporary windows are entries: windows_entries.h.) */
void jwind_refreshscrollbarmode(void);
/* For a toolkit top-level window (a juce::Component): 1 when it is the
   application's active non-floating document window, resp. floats. */
qlong jwind_isactivenonfloatingwindow(void *toplevel);
qlong jwind_isfloating(void *toplevel);

} // extern "C"

namespace qor {
/* A window coordinate from a document as a pixel: a document may hold any
   number, and what no screen can show (or no number at all) is clamped
   before it becomes an int. */
int jwind_pixel(double v);
/* The window flag and geometry attributes, and the legacy "window"
   messages, added to the class as it is made. */
void jwind_flags_initclass(qorclass *c);
void jwind_scripting_initclass(qorclass *c);
void jwind_messages_initclass(qorclass *c);
void jwind_order_initclass(qorclass *c);
/* The record stack, bottom (0) to top: the order of windows not drawn. */
std::vector<t_jwind *> &jwind_stack();
} // namespace qor
