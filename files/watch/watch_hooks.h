/*
** files/watch/watch_hooks.h
** What the small file services reach of the document loader, which a
** higher folder provides. Null: that service is not there yet, and the
** caller does the least it can alone.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct WatchHooks {
    /* Loads a document once: with `reuse` set, the open top-level window
       of the file is answered instead of a second copy. The document, or
       null. Null: no document loads (onecopy_fileload answers null). */
    object *(*fileload_unique)(const char *name, int16_t path, uint32_t type, qlong reuse);
};

WatchHooks &watch_hooks();

} // namespace qor
