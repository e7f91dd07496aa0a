/*
** windows/system/system_services.h
** The platform's small system services, one plain function each: the
** order of the application's windows, zooming and minimising, the key and
** mouse state, the menu bar, the pointer, the clipboard's change count,
** interface preferences, the user's language, facts about the system and
** the process, and restarting. Thin calls over platform/, the toolkit and
** the lower folders. The folder services and the alert are
** windows/dialogs/'s (folder_utils.h, alert_utils.h).
**
** A window view is the component a window shows (its content component,
** or the window's own component when it shows none), as a void pointer to
** a juce::Component, as the window layer hands components over elsewhere.
** Key and mouse queries may be called from any thread; all else runs on
** the main thread. Texts handed out are new memory blocks the caller frees
** with sysmem_freeptr.
*/
#pragma once

#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/types.h"

#include <string>

extern "C" {

/* ---- Windows, front to back as the window manager stacks them
   (_NET_CLIENT_LIST_STACKING), else in the toolkit's order ---- */

/* The view of the front window, or null when there is none. */
void *cocoa_utils_topwindow(void);
/* The view of the backmost window, or null. */
void *cocoa_utils_bottomwindow(void);
/* The view of the window just behind the view's window; null from the
   backmost one or for a view in none of the windows. */
void *cocoa_utils_nextwindow(void *view);
/* The view of the window just in front; from the front window it wraps
   to the backmost; null for a view in none of the windows. */
void *cocoa_utils_prevwindow(void *view);
/* Maximises the view's window, or gives it back its size when it is. */
void cocoa_utils_zoom(void *view);
/* Minimises every window. */
void cocoa_utils_miniaturizeall(void);
/* X11 has no native Windows menu of an application: the menu's single
   placeholder item "foobyfoo" is only kept, so that the window list
   (built by the application itself) sees the same state anywhere. */
void cocoa_utils_updatewindowsmenu(void);

/* ---- Keys and the mouse button, as the whole session has them now; 1
   when down. The codes are the legacy virtual key codes: 55 is Control
   (the toolkit's command key here), 56 Shift, 57 Caps Lock, 58 Alt (the
   option key), 59 Super (the control key of the legacy code), 47 the
   period; only the left-hand keys are consulted. ---- */

qlong cocoa_utils_cmddown(void);
qlong cocoa_utils_shiftdown(void);
qlong cocoa_utils_alphalockdown(void);
qlong cocoa_utils_optiondown(void);
qlong cocoa_utils_ctrldown(void);
/* The key of the code's low 16 bits. */
qlong cocoa_utils_keydown(qlong code);
/* 1 only while this process holds the keyboard focus and both the period
   and the command key are down. */
qlong cocoa_utils_cmdperioddown(void);
qlong cocoa_utils_leftmousebuttondown(void);

/* ---- Screen, pointer, clipboard and interface style ---- */

/* X11 has no menu bar to hide: the mode (0 shown, 4 hidden) is only kept. */
void cocoa_utils_showmenubar(qlong flag);
/* Counted: every hide needs one show before the pointer comes back. */
void cocoa_utils_hidecursor(void);
void cocoa_utils_showcursor(void);
/* The clipboard's change count; it grows with every copy of any program. */
qlong cocoa_utils_pasteboardchangenumber(void);
/* 1: scroll bars are always shown (X11 has no overlay preference). */
qlong cocoa_utils_getscrollbarpreference(void);
/* The first day of the week of the user's locale: 1 Sunday, 2 Monday... */
qlong cocoa_utils_getfirstweekday(void);
/* 0: no system here is older than the version the name asks about. */
qlong cocoa_utils_runninglion(void);
/* Does nothing. */
void cocoa_utils_editmenustatus(void);

/* ---- Language ---- */

/* The user's preferred language code and its display name in the current
   locale, each a new zero-filled block (null pointers are skipped). */
void cocoa_utils_getpreferredlanguage(char **code, char **name);
/* The display name of a language code in the current locale as a new
   block; an empty text when there is none for it. */
void cocoa_utils_getnameforlanguagecode(const char *code, char **name);

/* ---- The system and the process ---- */

/* The kernel release as binary-coded decimal 0x00MMmmpp; 0 when unknown. */
qlong cocoa_utils_get_sysv(void);
void cocoa_utils_get_sysvers(qlong *major, qlong *minor, qlong *bugfix);
symbol *cocoa_utils_get_systemversion(void);
qlong cocoa_utils_get_pid(void);
symbol *cocoa_utils_get_processname(void);
qlong cocoa_utils_get_processorcount(void);
int64_t cocoa_utils_get_physicalmemory(void);
symbol *cocoa_utils_get_hostname(void);
/* One string object per command-line argument, in an array that frees
   them; null when there are none. */
atomarray *cocoa_utils_get_arguments(void);
/* One entry per environment variable, the value's words as atoms (a value
   with a blank in double quotes first, unless it is quoted already), however
   many they are; null when the environment is empty. */
dictionary *cocoa_utils_get_environment(void);

/* ---- Restart ---- */

/* Starts the restart helper and asks the application to quit: 0 when the
   restart is under way, -1 when the helper could not be started. */
qlong cocoa_utils_relaunchqor(void);

} // extern "C"

namespace qor {

/* Starts the restart helper for this process, without quitting: 0, or -1.
   What "relaunchqor" asks before it quits. */
qlong system_relaunch_start();
/* The same with the helper at that full name, to start that executable
   (this process's own, for a restart). */
qlong system_relaunch_spawn(const std::string &helper, const std::string &executable);
/* Ends the helper started for a quit that was then refused, if any. */
void system_relaunch_cancel();
/* The process id of the helper waiting for this process; 0 for none. */
qlong system_relaunch_pending();

/* The kept state where X11 has no such thing: the menu bar mode (0, 4) and
   the placeholder items of the Windows menu. */
qlong system_menubar_mode();
qlong system_windowsmenu_itemcount();

/* Fills the legacy key calls' source with the queries above, keeping its
   other members. */
void system_install_keystate();

} // namespace qor
