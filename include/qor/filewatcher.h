/*
** qor/filewatcher.h
** File watchers: an owner object is told "filechanged" on the main thread
** about one second after a watched file or folder last changed.
*/
#ifndef QOR_FILEWATCHER_H
#define QOR_FILEWATCHER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Registers the class "filewatcher" (nobox); filewatcher_new does it too. */
QOR_API void filewatcher_initclass(void);

/* A watcher (freed with object_free) that tells its owner
   filechanged(owner, const char *name, qlong path) when the watched item
   changes: the folder of the path id for an empty or null name, the
   subfolder for a name that is a folder inside it, else the file. Null
   when the subfolder's path id cannot be had. Nothing is watched until
   filewatcher_start. */
QOR_API object *filewatcher_new(object *owner, int16_t path, const char *name);

/* Starts watching (a started watcher is restarted): 0, or -1 for a
   collective volume, a file whose date cannot be read or a folder that
   cannot be referenced (with an error posted). A failed subscription
   posts its error and still counts as started. */
QOR_API qerr filewatcher_start(object *watcher);

/* Stops watching and withdraws a pending notice; harmless when stopped. */
QOR_API void filewatcher_stop(object *watcher);

QOR_END_DECLS

#endif
