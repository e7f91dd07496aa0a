/*
** files/loading/loading_hooks.h
** What the document loader asks of the folders above it: the load bangs
** that run when the outermost load ends, the open windows of a file, the
** packages offered on the server list and the platform's dialogs.
** Null: that service is not there, and the loader does without it.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

namespace qor {

struct LoadingHooks {
    // Sends "loadbang" to the patcher and every patcher nested in it.
    // Null: no load bangs are sent.
    void (*loadbang_patcher)(object *patcher);
    // Empties the queue of patchers waiting for their load bang. Null:
    // nothing waits.
    void (*loadbang_clearqueue)();
    // The number of suspensions of load bangs in force. Null: never
    // suspended.
    qlong (*loadbang_suspended)();
    // The patcher of an open top-level window showing the file. Null: no
    // window is ever reused.
    object *(*findtoplevelwindow)(const char *name, int16_t path);
    // The packages on the server list, by name, each a dictionary whose
    // "filelist" dictionary holds an "externals" array of file names; the
    // list stays its owner's. Null: no list, and no package is hinted at.
    struct _dictionary *(*serverpackages)();

    // The platform's dialogs (the window layer): 0 when the user chose,
    // nonzero when cancelled. Null: no dialog can be shown, and every
    // request answers cancelled.
    qerr (*jdialog_getfile)(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                            qlong count, int16_t folder, const char *message,
                            const char *prompt);
    qerr (*jdialog_savefile)(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                             qlong count, int16_t folder, const char *defaultname,
                             const char *prompt, const char *message, qlong autoextension);
    qerr (*jdialog_choosefolder)(int16_t *path, int16_t folder);
};

LoadingHooks &loading_hooks();

} // namespace qor
