/*
** windows/dialogs/file_chooser.h
** The platform's open, save and choose-folder dialogs over the UI
** library's file chooser. Modal loops are off in this build, so a chooser
** runs asynchronously while a nested loop dispatches messages until it
** closes.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* 0 when the user chose (name, folder and type filled), nonzero when
   cancelled or when no display is there. */
qerr jdialog_getfile(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                     qlong count, int16_t folder, const char *message, const char *prompt);
qerr jdialog_savefile(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                      qlong count, int16_t folder, const char *defaultname, const char *prompt,
                      const char *message, qlong autoextension);
qerr jdialog_choosefolder(int16_t *path, int16_t folder);

} // extern "C"
