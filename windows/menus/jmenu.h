/*
** windows/menus/jmenu.h
** The command model: commands by name and id, menus of items, enumerated
** items that a receiver lists on demand, processing a chosen id, and the
** enable and check state of commands. Main thread only.
*/
#pragma once

#include "windows/menus/jmenu_record.h"
#include "qor/dictionary.h"
#include "qor/types.h"

extern "C" {

/* The classes and tables; once, later calls do nothing. */
void jmenu_init();

/* Commands. jcommand_new replaces an earlier command of the same name
   (and logs it). The shortcut text follows jmenu_parseshortcut. */
t_jcommand *jcommand_new(symbol *name, symbol *label, symbol *target, symbol *enumtarget,
                         symbol *enummsg, symbol *invmsg, symbol *invlabel, symbol *shortcut,
                         qlong flags, symbol *navkey, symbol *icon, symbol *downicon,
                         symbol *caption, symbol *downcaption, symbol *cluename, symbol *color);
void jmenu_parseshortcut(const char *text, t_jshortcut *shortcut);
object *jcommand_lookup(symbol *name);
t_jcommand *jcommand_fromid(qlong id);
t_jmenuitem *jmenuitem_fromid(qlong id);
/* Gives the command a fixed id unless it is unknown or the id is taken:
   0, else -1. */
qlong jmenu_command_setid(symbol *name, qlong id);

/* Menus and items. jmenu_new appends the named commands, earlier menus
   (as submenus) and "-" (separators) in order. */
object *jmenu_lookup(symbol *name);
t_jmenu *jmenu_new(symbol *name, symbol *label, symbol *enabler, symbol *defaultcommand,
                   qlong flags, qlong count, atom *atoms);
t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command);
void jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command);
void jmenu_addseparator(t_jmenu *menu);
/* One enumerated item; answers its id and, when asked, the item. */
qlong jmenu_addenum(t_jmenu *menu, t_jcommand *command, const char *text);
qlong jmenu_addenum2(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item);
qlong jmenu_addenum3(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item,
                     qlong enabled);
/* The command's items in that menu, or in every menu it is in. */
void jmenu_clearenums(t_jmenu *menu, t_jcommand *command);
/* Lists the enumerating command's items again, in that menu or in every
   menu it enumerates into; `owner` answers for the target "owner". */
void jmenu_command_invalidate(symbol *command, t_jmenu *menu, object *owner);

/* Fills the submenu of that name (made with the label and added to the
   menu when there is none) with the folder's files that the filter keeps
   (answers 0); `record` hears each item id with its file. */
void jmenu_enumerate_folder(t_jmenu *menu, t_jcommand *command, symbol *name, const char *label,
                            int16_t path, qlong (*filter)(uint32_t, const char *, int16_t),
                            void (*record)(void *, qlong, const char *, int16_t), void *context);

/* Runs the command of that id for the window: 0, or -1 when no command
   has the id or no receiver is found. */
qlong jmenu_process(qlong id, object *window);
/* The window a command is being carried out for, else null. */
object *jmenu_gettargetwind();
void jmenu_cleartargetwind(object *window);

/* States: 0, or -1 for an unknown command. */
qlong jmenu_command_enable(symbol *name, qlong enabled);
qlong jmenu_command_enableall_fortarget(symbol *target, qlong enabled);
qlong jmenu_command_setstate(symbol *name, qlong state);
qlong jmenu_command_getstate(symbol *name);
/* Asks each command's receiver "updatecommand" and keeps an answer
   other than -1 as the command's enable state. */
void jm_update();

/* The interface definition: reads the commands of a JSON or text file
   of that name in that folder. -1 when the file can't be found, the
   read's error when it is not a dictionary, 0 otherwise (a file of any
   other type is ignored). */
qerr jmenu_interface_fromfile(const char *name, int16_t path);
qerr jmenu_interface_fromdictionary(dictionary *interface);
/* The interface dictionary last read, or null. */
dictionary *jmenu_interface_getdictionary();

} // extern "C"

namespace qor {

/* Hands the model to the application's menu commands below. */
void jmenu_install_interface_hooks();

} // namespace qor
