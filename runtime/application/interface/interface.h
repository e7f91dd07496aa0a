/*
** runtime/application/interface/interface.h
** The application side of the menus: starting the command model at
** start-up, processing a chosen id, the enable rule, the listings that
** fill enumerated menus, the window list, key commands and the menu
** messages of the application object "qor".
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {

/* Snap to grid, bound by address to the symbol "g_qor_snaptogrid". */
extern qlong g_qor_snaptogrid;

/* Start-up: the command model and the interface definition. */
void interface_init();
/* Runs the command of the item id for the window; 0, or -1 when none. */
int16_t interface_process(qlong id, object *window);
/* The keys a context defines, in the byte order of their texts; an array
   the caller frees (sysmem_freeptr), or none and a count of 0. */
void interface_keycommand_keys(symbol *context, qlong *count, symbol ***keys);
/* The key symbol of the "insertobj" key command for the class, or null. */
symbol *interface_lookupinsertobj(symbol *classname);
/* Whether a key command's record may run in a patcher of the namespace. */
qlong interface_keycommand_enabled(object *record, symbol *name_space);
/* The snippet menu of plain patchers keeps a file when this answers 0:
   a patcher, or a snippet of no particular kind. */
qlong interface_snippetfilter_box(uint32_t type, const char *name, int16_t path);
/* The window list's entries (class "windowitem" in "nobox"): a window
   and a pointer the caller keeps with it. */
typedef struct _windowitem {
    object ob;
    object *window;
    void *data;
} t_windowitem;
extern qorclass *s_windowitem_class;
/* Registers the class; once. */
void windowitem_initclass(void);
/* A new entry (registering the class first when needed); null when none
   can be made. Freed with object_free. */
t_windowitem *windowitem_new(object *window, void *data);
/* Calls fn with every document window and data through the window class's
   "iterate"; its answer, 0 when there is no window class. */
qlong windowlist_traverse(qlong (*fn)(object *window, void *data), void *data);
/* Writes the entry's menu text, the window's "title" or "<untitled>" (no
   window, or no title), into the buffer of that size when it fits whole,
   else an empty text; answers the text's length, as snprintf does, so a
   caller may ask again with room enough. A title is never cut. */
size_t windowitem_makemenutitle(t_windowitem *item, char *destination, size_t size);
/* The two menu texts compared byte by byte: -1, 0 or 1. */
qlong windowitem_comparetitles(t_windowitem *a, t_windowitem *b);
/* There are no subwindows to hide here: does nothing. */
void windowlist_hidesubwindows(void);
/* Selects the window of a window-list item id. */
void interface_selectwindow_fromcmd(qlong id);
/* Tells the menu bar which Windows menu entry was chosen. */
void interface_menubar_process(qlong id);
/* The application object's "activewindow" and "activenonfloatingwindow";
   null before the application object exists. */
object *interface_gettopwindow(void);
object *interface_gettopnonfloatingwindow(void);
/* Non-zero while a native file dialog owns the Edit commands. */
void interface_editmenuoverride_enable(qlong flag);
/* The menu states without a window: window and owner commands off, the
   Edit commands on while a dialog owns them. */
void interface_setmenus_default(void);
/* The menu states for the window (null: none) before the menu object
   (null: none) opens; the menu's own "update" method runs last. */
void interface_setmenus_forwindow(object *window, object *menu);
/* The front window's "reference_enable" answer for the command, or 1
   without a front window (or one that has no answer). */
qlong qor_reference_enable(symbol *command);
/* Adds a keyboard-shortcut entry: the key atom and the atoms that follow
   it as text. */
void shortcut_addentry(const atom *key, qlong argc, const atom *argv);
/* Finds the program's own extras folder once: the interface language's,
   else the installation's while the interface is English. */
void extras_initdefault(void);

} // extern "C"

namespace qor {

struct ApplicationObject;

/* The program's own Extras menu: "listextras" fills it from the extras
   folder (the interface language's, else the installation's while the
   interface is English), "extra" opens the file of a chosen item id (the
   second atom), "extrabyname" the first item's file of that name. */
void extras_enumerate(ApplicationObject *x, object *menu, object *command);
qerr extras_fromcmd(ApplicationObject *x, symbol *s, qlong argc, atom *argv, atom *rv);
void extras_fromname(ApplicationObject *x, symbol *s, qlong argc, atom *argv);
/* Forgets the folder and the items, as before the first listing. */
void extras_reset();
/* What every Extras listing keeps (only patchers: 0), and opening an
   extra: once, its window left out of the Window menu. */
qlong extras_filter(uint32_t type, const char *name, int16_t path);
void extras_openfile(symbol *name, qlong path);
/* Whether an extra's file name answers to a name asked for: the same, or
   the same without its suffix, as the menu shows it. */
bool extras_samename(const char *file, const char *wanted);

/* The keyboard-shortcut entries "shortcut" declared, in order of arrival:
   the key atom as given and the rest of the message as text. */
struct ShortcutEntry {
    atom key;
    symbol *command;
};
const std::vector<ShortcutEntry> &shortcut_entries();
void shortcut_clear();
/* True while the command's paste-from menu has not opened yet: its
   snippets are listed only then. */
bool interface_pastefrom_waits(object *command);
void application_addshortcutmessages(qorclass *c);

/* The message groups of "qor" this side adds: the menu preferences among
   the flag messages, and the menu commands. */
void application_addmenuflagmessages(qorclass *c);
void application_addmenumessages(qorclass *c);
/* The key-command and window-list parts of the menu commands. */
void application_addkeycommandmessages(qorclass *c);
void application_addenginemessages(qorclass *c);
void application_addsnippetlistings(qorclass *c);
/* The snippet filter of a class namespace ("box", "dsp.yez" or
   "wug.yez"): 0 keeps the file. */
qlong interface_snippetfilter(const char *name_space, uint32_t type, const char *name,
                              int16_t path);
/* The file behind an item id of the last snippet listing of that
   namespace. */
bool interface_snippetfile(const char *name_space, qlong id, std::string &name, int16_t &path);
/* Shows the overdrive switch in its command: the check mark, and the
   command offered only while no hold keeps overdrive as it is. */
void interface_overdrive_changed(qlong value);
/* The pages the documentation commands open ("#documentation/<name>"
   and the suffix), and the release page of a packed version. */
std::string interface_pagename(const char *name, const char *suffix);
std::string interface_versionpage(qlong packedversion);

} // namespace qor
