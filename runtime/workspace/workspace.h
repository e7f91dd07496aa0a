/*
** runtime/workspace/workspace.h
** The workspace: a process-wide store of per-patcher state that outlives
** a patcher window, with the quit notifications that keep a copy of it
** and write that copy out. One global workspace at most, also kept in the
** application object's extension under "workspace".
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

#include <cstdint>

struct qorworkspace;

extern "C" {

/* Registers the class and installs the quit task that frees the global
   workspace. Later calls do nothing. */
void qorworkspace_initclass();
/* The global workspace, made on first use; null when it cannot be made. */
qorworkspace *qorworkspace_getglobal();
qorworkspace *qorworkspace_new();
void qorworkspace_free(qorworkspace *ws);
/* The quit task: frees the global workspace. */
void qorworkspace_shutdown();

/* The state saved for the patcher `name`. The workspace owns a stored
   dictionary and frees one it replaces. 0, or the store's error. */
qerr qorworkspace_adddata(qorworkspace *ws, const char *name, dictionary *d);
/* -1 when `d` is null; else *d is the stored dictionary (still the
   workspace's) or null, and 0 when found. */
qerr qorworkspace_getdata(qorworkspace *ws, const char *name, dictionary **d);
qerr qorworkspace_removedata(qorworkspace *ws, const char *name);

/* 1 while a restore runs, else 0; *flag gets the restore flag, which is
   set when the previous session did not end cleanly. */
qlong qorworkspace_inside_restore(qorworkspace *ws, char *flag);
void qorworkspace_set_inside_restore(qorworkspace *ws, qlong entering);

/* The quit protocol: might-quit keeps a copy of the data, will-quit
   writes it out and drops it, quit-cancelled drops it. */
void qorworkspace_notifymightquit(qorworkspace *ws);
void qorworkspace_notifywillquit(qorworkspace *ws);
void qorworkspace_notifyquitcancelled(qorworkspace *ws);
/* Writes the global workspace's data (its kept copy while a quit is under
   way) to disk. 0, or -1 when nothing could be written. */
qlong qorworkspace_writetodisk();

/* Clients: the top-level patchers whose state the workspace keeps. A
   change notice asks the client for its record ("getqorworkspacedata")
   and stores it under the client's own key, or drops the entry when the
   record is empty; a client that leaves takes its entry with it. */
qlong qorworkspace_hasclient(qorworkspace *ws, object *patcher);
qlong qorworkspace_addclient(qorworkspace *ws, object *patcher);
void qorworkspace_notifychange(qorworkspace *ws, object *patcher);
void qorworkspace_removeclient_sync(qorworkspace *ws, object *patcher);
void qorworkspace_removeclient(qorworkspace *ws, object *patcher);

} // extern "C"

namespace qor {

/* The data read back at start-up becomes the global workspace's data
   (the workspace takes `d`); `unclean` sets the restore flag. */
void qorworkspace_adopt(qorworkspace *ws, dictionary *d, bool unclean);
/* The key the data of a patcher is kept under, never shortened. */
symbol *qorworkspace_key(const char *name);
/* The global workspace when one was made, else null. */
qorworkspace *qorworkspace_current();
/* Whether a quit is under way, and the data itself, for tests and the
   file layer. */
bool qorworkspace_quitting(const qorworkspace *ws);
dictionary *qorworkspace_data(const qorworkspace *ws);

} // namespace qor
