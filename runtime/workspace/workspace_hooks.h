/*
** runtime/workspace/workspace_hooks.h
** Where the workspace's data goes on disk: the file layer writes it, and
** ends the session's mark after a clean quit. A null slot is the least
** behaviour: the data lives in memory only.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

namespace qor {

struct WorkspaceHooks {
    // Writes the data whole; 0, or the error of the step that failed.
    // Null: nothing is written and the write answers -1.
    qerr (*write)(dictionary *d);
    // The session ended cleanly: its mark goes. Null: nothing to do.
    void (*end_session)();
};

WorkspaceHooks &workspace_hooks();

} // namespace qor
