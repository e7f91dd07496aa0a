/*
** patcher/patchers/filewatcher_client.h
** File watchers of patchers: one manager per watched file, shared by every
** patcher of that file, each of which holds a client.
*/
#pragma once

#include "qor/types.h"

extern "C" {

void filewatchermanager_initclass(void);
void filewatcherclient_initclass(void);

/* A manager watching the file, entered in the table under its key. */
object *filewatchermanager_new(int16_t path, const char *name);
/* Every client hears "filechanged"; clients made meanwhile join after. */
void filewatchermanager_notify(object *manager);
/* The class's free method: stops and frees the watcher and leaves the
   table; the clients stay, the list only forgets them. */
void filewatchermanager_free(object *manager);
/* The manager of a file's key, or null. */
object *filewatchermanager_find(int16_t path, const char *name);

/* The patcher's client of the file's manager (made when missing). */
object *filewatcherclient_new(object *patcher, int16_t path, const char *name);
/* Starts the manager's watcher unless it runs already. */
void filewatcherclient_start(object *client);
object *filewatcherclient_manager(object *client);
/* The class's free method: the client leaves its manager, which goes with
   its last client unless it is notifying. */
void filewatcherclient_free(object *client);
/* A client made while its manager notified joins the manager's clients. */
void filewatcherclient_appendclient(object *client);

/* The patcher's file is now (path, name): a client of another file is
   freed, one is made for a folder of the folder table (negative path)
   and started. */
void jpatcher_watchfile(object *p, int16_t path, const char *name);
/* The patcher has just written its own file: every other patcher of the
   file hears "filechanged", this one does not. */
void jpatcher_watchfile_ownwrite(object *p);

} // extern "C"

namespace qor {

/* Managers alive, and whether one's watcher was started. */
qlong filewatchermanager_count();
bool filewatchermanager_started(object *manager);

} // namespace qor
