/*
** windows/dialogs/jdialog.h
** The application's modal dialogs: the text question, the open, save and
** choose-folder dialogs, the name-and-password dialog and the box editor.
** While "testing_dialogsuppress" is set every one of them answers at once
** and shows nothing, except the multiple open dialog and the
** name-and-password dialog. jdialog_showtext is exported in qor/filedialog.h.
*/
#pragma once

#include "qor/linklist.h"
#include "qor/types.h"

extern "C" {

/* 0 chosen, 1 cancelled; -1 while dialogs are suppressed. count: -1 for
   no types; message is not used. */
qerr jdialog_getfile(char *name, int16_t *path, uint32_t *type, const uint32_t *types, qlong count,
                     int16_t folder, const char *message, const char *prompt);
/* 0 saved (the chosen name written into name), nonzero cancelled; -1
   while dialogs are suppressed. */
qerr jdialog_savefile(char *name, int16_t *path, uint32_t *type, const uint32_t *types, qlong count,
                      int16_t folder, const char *proposed);
/* 0 with the chosen folder's own id, 1 cancelled; -1 while suppressed. */
qerr jdialog_choosefolder(int16_t *path, int16_t folder);
/* 0 with a list of chosen-file records (see file_panels.h), 1 cancelled.
   No types: several files; a type list: files when a type other than
   "fold" is listed, folders when "fold" is, one item. */
qerr jdialog_open_dialog_multi(linklist **list, int16_t folder, const uint32_t *types, qlong count);
/* 0 confirmed (a new UTF-8 block in *result, freed by the caller), -1
   otherwise. Flag 1: Return confirms instead of starting a new line. */
qlong jdialog_boxeditorwindow(object *box, object *view, const char *title, const char *text,
                              qlong flags, char **result);
/* 1 connect (the fields' texts and the choice written back), 0 cancel
   (nothing written). name and password are 512-byte places; remember may
   be null for no "Remember Me" choice. */
qlong jdialog_getnameandpasswordandremember(char *name, char *password, char *remember);
qlong jdialog_getnameandpassword(char *name, char *password);

} // extern "C"
