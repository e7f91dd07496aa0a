/*
** files/watch/watch_internal.h
** The file watcher's, cache folder's, onecopy's and YAML bridge's entries
** that only the file layer, its start-up and its tests reach.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

extern "C" {

/* Decides once how watchers learn of changes; here always the system's
   folder notifications. */
void filewatcher_init();
/* The notification entry: delays the watcher's clock by 1,000 ms. Any
   thread. */
void filewatcher_callback_fsevents(object *watcher);
/* The clock's task on the main thread. */
void filewatcher_update(object *watcher);
/* The class's free method: stops a started watcher and frees its clock. */
void filewatcher_free(object *watcher);

/* Once per run: the class, its instance, the "Cache" folder and the index
   read from "cacheinfo.json" (empty when unreadable). */
void qorcache_init();
/* The class "qorcache" (once, with the lock of qorcache_init held) and its
   one instance, which holds the queue element that writes the index on
   the main thread (qorcache_qfn); qorcache_free frees that element. */
void qorcache_initclass();
object *qorcache_new();
void qorcache_free(object *x);
void qorcache_qfn(object *x);

/* Makes the "yaml" object when its class exists and finds its methods. */
void dictionary_yaml_init();
/* Registers the built-in "yaml" class over libyaml, unless another class
   of that name is there or the library was built without libyaml. */
void yaml_initclass();

} // extern "C"

namespace qor {

/* The index as it stands (the caller frees the copy), for tests. */
dictionary *qorcache_copyindex();
/* Writes the index now, on the calling thread (what the queue element
   does on the main thread); 0 or the failing step's code. */
qerr qorcache_writeindex();
/* Forgets the index and the folder so the next use starts again from
   the disk, for tests. */
void qorcache_reset();

/* Whether the library was built with libyaml (the built-in "yaml" class). */
bool yaml_builtin();

/* Makes the bridge forget its object and use the class of that name (null:
   "yaml") from the next call on, for tests. */
void dictionary_yaml_useclass(const char *classname);

} // namespace qor
