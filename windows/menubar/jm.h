/*
** windows/menubar/jm.h
** The native menu records and the one current menu bar model, as the
** command model's native menu functions reach them. Items are addressed
** by a 1-based index; an index with no item does nothing and answers
** null or 0. Main thread only.
*/
#pragma once

#include "windows/menubar/jm_record.h"

#include "qor/class.h"
#include "qor/menu.h"
#include "qor/types.h"

#include <cstddef>
#include <cstdint>

class QorMenuModel;

namespace juce {
class ApplicationCommandManager;
class Component;
class PopupMenu;
} // namespace juce

extern "C" {

/* The "_jm" class, the current model (or null), the next id of an item
   without a command (from 3000, never reset) and the flag set while the
   application updates a bar menu before it shows. */
extern qorclass *s_jm_class;
extern QorMenuModel *s_jm_current;
extern int64_t s_jm_bogusid;
extern char s_jm_updating;

/* The texts of jm_gettext and jm_gettitle, which take no size: the
   caller's buffer holds this many bytes, and a longer text is cut there. */
#define JM_TEXT_MAX 512

void jm_initclass(void);
/* A record titled with the text (the id is not kept); makes the current
   model first when there is none. */
t_jm *jm_new(int64_t id, const char *title);
void jm_free(t_jm *x);
void jm_notify(t_jm *x, symbol *s, symbol *msg, void *sender, void *data);
void jm_appenditem(t_jm *menu, const char *text);
void jm_appendseparator(t_jm *menu);
int64_t jm_itemcount(t_jm *menu);
void jm_deleteallitems(t_jm *menu);
void jm_deleteitem(t_jm *menu, int64_t index);
t_jm *jm_setitem(t_jm *menu, int64_t index, int64_t flag);
t_jm *jm_checkitem(t_jm *menu, int64_t index, int64_t flag);
void jm_setheader(t_jm *menu, int64_t index, int64_t flag);
void jm_settext(t_jm *menu, int64_t index, const char *text);
/* The whole text into a buffer of JM_TEXT_MAX bytes (cut there). */
void jm_gettext(t_jm *menu, int64_t index, char *buffer);
void jm_gettitle(t_jm *x, char *buffer);
t_jm *jm_setcmdid(t_jm *menu, int64_t index, int64_t id);
int64_t jm_getid(t_jm *x);
int16_t jm_getcheck(t_jm *menu, int64_t index, int16_t *flag);
void jm_assignsubmenu(t_jm *menu, int64_t index, t_jm *submenu);
void jm_setreference(t_jm *x, object *owner);
object *jm_getreference(t_jm *x);
void jm_delete(t_jm *x);
int64_t jm_gethelp(void);
void jm_copyitems(void *, ...);

/* The bar and the current model. */
void jm_insertmenu(t_jm *menu, int64_t position);
/* Takes the menu out of the current bar (or its application menu). */
void jm_removemenu(t_jm *menu);
void jm_setbar(QorMenuModel *model);
QorMenuModel *jm_getbar(void);
void jm_destroybar(QorMenuModel *model);
void jm_setmainmacmenu(QorMenuModel *model);
void jm_setshortcut(void *ignored, int64_t id, int64_t kind, int64_t key, int64_t modifiers,
                    int64_t fkey);
juce::ApplicationCommandManager *jm_getcommandmanager(void);
/* A context menu of the record at the pointer: the chosen item's command
   id (wantid non-zero) or its 1-based place in its own menu; 0 when
   nothing was chosen. */
int64_t jm_popup(t_jm *menu, juce::Component *view, int64_t x, int64_t y, int64_t wantid,
                 int64_t ignored);
void jm_shutdown(void);

} // extern "C"

namespace qor {

/* The current model, made first when there is none. */
QorMenuModel *jm_currentmodel();
/* The item at the 1-based index, or null. */
t_jm *jm_item(t_jm *menu, int64_t index);
/* The text into a buffer of that size, cut at a character boundary when
   it does not fit; the text's whole length in bytes. */
size_t jm_copytext(const t_jm *x, char *buffer, size_t size);
/* The application object's "updatemenu" with the record, so that the
   command model sets its states for the front window. */
void jm_updatemenu(t_jm *record);

} // namespace qor

/* The toolkit menu of a record: submenu before separator before header;
   with a model and the pop-up flag clear, an item whose command has a key
   press becomes a command item; every other item a plain one, id-less
   items numbered from s_jm_bogusid at each build. */
juce::PopupMenu jm_jucemenu(t_jm *record, QorMenuModel *model, bool popup);
