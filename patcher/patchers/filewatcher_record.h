/*
** patcher/patchers/filewatcher_record.h
** The records of a file's watching manager and of a patcher's client.
*/
#pragma once

#include "qor/types.h"

struct _linklist;

struct filewatchermanager {
    object m_ob;
    object *m_watcher;
    char m_started;
    struct _linklist *m_clients;
    struct _linklist *m_pending; /* exists only while the clients are told */
    symbol *m_key;               /* "%ld-%s": path id and file name */
};

struct filewatcherclient {
    object c_ob;
    filewatchermanager *c_manager; /* null when none could be made */
    object *c_owner;               /* the patcher */
    char c_ownwrite;               /* its patcher wrote the file: not told */
};

namespace qor {

filewatchermanager *as_manager(object *x);

} // namespace qor
