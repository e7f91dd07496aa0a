/*
** qor/filedialog.h
** The open, save and choose-folder dialogs: one-shot settings for the next
** dialog, the folder remembered under a four-character dialog key, the
** recent lists (always empty here) and the one-line text question.
*/
#ifndef QOR_FILEDIALOG_H
#define QOR_FILEDIALOG_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The key the next dialog remembers its folder under (0: none). */
QOR_API void dialog_setkey(uint32_t key);
QOR_API void fileutils_savedialogpath(uint32_t key, int16_t path, int16_t dontsave);
/* 0 with the folder remembered under the key, -1 when it has none. */
QOR_API qerr fileutils_getdialogpath(uint32_t key, int16_t *path);

/* Settings: the folder of the next save dialog (ignored without force
   unless "setdlgtofilepath" is on), its preselected type, whether save
   dialogs add the chosen type's suffix, the prompts and messages. */
QOR_API void saveasdialog_pathset(int16_t path, qlong force);
QOR_API void saveas_setselectedtype(uint32_t type);
QOR_API void saveas_autoextension(qlong flag);
QOR_API void saveas_promptset(const char *text);
QOR_API void saveas_messageset(const char *text);
QOR_API void open_promptset(const char *text);
QOR_API void open_messageset(const char *text);

/* 0 when the user chose, nonzero when cancelled; 1 at once while
   "testing_dialogsuppress" is set. */
QOR_API qerr open_dialog(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                         qlong count);
QOR_API qerr saveasdialog_extended(char *name, int16_t *path, uint32_t *type,
                                   const uint32_t *types, qlong count);
/* With a binary flag "qorb" is offered too; the flag answers 2 when it was
   chosen. */
QOR_API qerr saveas_dialog(char *name, int16_t *path, qlong *binary);
QOR_API qerr getfolder(int16_t *path);

/* Would add a file to the recent files or projects; this system records
   no recent items, so it does nothing and answers 0. */
QOR_API qlong recent_add(const char *name, int16_t path, uint32_t type, qlong flags);
/* The recent files as path-name symbols (none are recorded). */
QOR_API void recent_getlist(qlong *count, atom **atoms);
/* The recent projects the same way: count 0 and no array. */
QOR_API void recent_project_getlist(qlong *count, atom **atoms);
/* Asks for one line of text: 1 OK with the text as a new UTF-8 block in
   *result (the caller frees it with sysmem_freeptr), 0 cancelled; 0 at
   once while "testing_dialogsuppress" is set. Flag value 2 hides the typed
   characters. */
QOR_API qlong jdialog_showtext(const char *prompt, const char *text, qlong flags, char **result);

/* 1 when the examples menu leaves the item out. */
QOR_API qlong examples_filter(qlong type, const char *name);

QOR_END_DECLS

#endif
