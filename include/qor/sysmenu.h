/*
** qor/sysmenu.h
** The native menus under the command model's menus, as plug-ins reach
** them. A native menu is a `t_jm` record of the menu-bar layer; its
** items are numbered from 1, and an index with no item does nothing.
** The bar is the menu-bar model, passed as an opaque pointer. Texts read
** back take a buffer of 512 bytes. Main thread only.
*/
#ifndef QOR_SYSMENU_H
#define QOR_SYSMENU_H

#include "qor/types.h"

#include <stdint.h>

QOR_BEGIN_DECLS

typedef struct _jm t_jm;

QOR_API t_jm *sysmenu_new(qlong id, const char *title);
QOR_API void sysmenu_dispose(t_jm *menu);
QOR_API void sysmenu_appendseparator(t_jm *menu);
/* The text as it stands, "-" included. */
QOR_API void sysmenu_appendrawitem(t_jm *menu, const char *text);
/* A text of the old "name/key" form as it stands, any other text through
   sysmenu_processitemtext, so that it is never taken for a separator. */
QOR_API void sysmenu_appenditem(t_jm *menu, const char *text);
/* "-x" shows as " -x" and an empty text as one space. */
QOR_API void sysmenu_processitemtext(t_jm *menu, qlong index, const char *text);
QOR_API qlong sysmenu_itemcount(t_jm *menu);
QOR_API void sysmenu_settext(t_jm *menu, qlong index, const char *text);
QOR_API void sysmenu_gettext(t_jm *menu, qlong index, char *text);
QOR_API void sysmenu_gettitle(t_jm *menu, char *buffer);
QOR_API void sysmenu_deleteitem(t_jm *menu, qlong index);
QOR_API void sysmenu_deleteallitems(t_jm *menu);
QOR_API void sysmenu_setitem(t_jm *menu, qlong index, qlong enabled);
QOR_API void sysmenu_checkitem(t_jm *menu, qlong index, qlong checked);
/* 1 when the item is checked, else 0 (also in *checked when given). */
QOR_API int16_t sysmenu_getcheck(t_jm *menu, qlong index, int16_t *checked);
QOR_API void sysmenu_setheader(t_jm *menu, qlong index, qlong on);
QOR_API void sysmenu_cmdid_set(t_jm *menu, qlong index, qlong id);
/* Kind 1 a key, 2 a function key; any other kind does nothing. */
QOR_API void sysmenu_setshortcut(t_jm *menu, qlong id, qlong index, qlong kind, qlong key,
                                 qlong modifiers, qlong fkey, qlong vkey);
/* Null detaches the item's submenu. */
QOR_API void sysmenu_assignsubmenu(t_jm *menu, qlong index, t_jm *submenu);
/* Adds the menu to the current menu bar. */
QOR_API void sysmenu_insert(t_jm *menu, qlong position);
QOR_API void sysmenu_insertsubmenu(t_jm *menu);
/* One reference object per menu; the code is not looked at. */
QOR_API void sysmenu_setreference(t_jm *menu, qlong code, object *reference);
QOR_API object *sysmenu_getreference(t_jm *menu, qlong code);
QOR_API void sysmenu_setbar(void *bar);
QOR_API void *sysmenu_getbar(void);
QOR_API void sysmenu_clearbar(void);
QOR_API void sysmenu_destroybar(void *bar);
/* Pops the menu up at the pointer over the front window: the chosen
   item's 1-based place, or its command id; 0 when nothing was chosen. */
QOR_API qlong sysmenu_popup(t_jm *menu, qlong a, qlong b, qlong checked);
QOR_API qlong sysmenu_cmdid_popup(t_jm *menu, qlong a, qlong b, qlong checked);
QOR_API int16_t sysmenu_gethelp(void);
QOR_API int16_t sysmenu_getid(t_jm *menu);
QOR_API void sysmenu_copyitems(t_jm *from, t_jm *to);
/* Fonts of native menus are the system's: posts an error. */
QOR_API void sysmenu_setfont(t_jm *menu, qlong font, qlong size);
/* Kept for old callers: they do nothing, or answer 0. */
QOR_API void sysmenu_init(void);
QOR_API void sysmenu_setcmd(t_jm *menu, qlong index, qlong cmd);
QOR_API void sysmenu_delete(qlong id);
QOR_API void sysmenu_deletemh(t_jm *menu);
QOR_API void sysmenu_cmdid_settext(qlong id, const char *text);
QOR_API void sysmenu_cmdid_check(qlong id, qlong checked);
QOR_API qlong sysmenu_cmdid_getcheck(qlong id);
QOR_API void sysmenu_cmdid_seticonindex(qlong id, qlong icon);
QOR_API t_jm *sysmenu_menufromid(qlong id);

QOR_END_DECLS

#endif
