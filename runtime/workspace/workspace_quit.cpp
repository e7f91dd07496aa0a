/*
** runtime/workspace/workspace_quit.cpp
** The workspace's side of a quit and of a restore: the copy kept while a
** quit may happen, its writing out when the quit goes ahead, the restore
** depth the patcher loader brackets its work with.
*/
#include "runtime/workspace/workspace.h"
#include "runtime/workspace/workspace_hooks.h"
#include "runtime/workspace/workspace_record.h"

#include "qor/object.h"

namespace {

void drop_copy(qorworkspace *ws) {
    if (ws->keptcopy)
        object_free(ws->keptcopy);
    ws->keptcopy = nullptr;
}

} // namespace

extern "C" {

qlong qorworkspace_inside_restore(qorworkspace *ws, char *flag) {
    if (!ws)
        return 0;
    if (flag)
        *flag = ws->restoreflag;
    return ws->restoredepth > 0 ? 1 : 0;
}

void qorworkspace_set_inside_restore(qorworkspace *ws, qlong entering) {
    if (ws)
        ws->restoredepth += entering ? 1 : -1;
}

void qorworkspace_notifymightquit(qorworkspace *ws) {
    if (!ws)
        return;
    ws->quitting = 1;
    drop_copy(ws);
    ws->keptcopy = ws->data ? dictionary_clone(ws->data) : nullptr;
}

// A clean quit: the data is written and the session's mark goes, so the
// next start-up knows there is nothing to recover.
void qorworkspace_notifywillquit(qorworkspace *ws) {
    if (!ws)
        return;
    ws->quitting = 0;
    if (ws->keptcopy) {
        qorworkspace_writetodisk();
        drop_copy(ws);
    }
    if (auto end = qor::workspace_hooks().end_session)
        end();
}

void qorworkspace_notifyquitcancelled(qorworkspace *ws) {
    if (!ws)
        return;
    ws->quitting = 0;
    drop_copy(ws);
}

qlong qorworkspace_writetodisk() {
    qorworkspace *ws = qor::qorworkspace_current();
    auto write = qor::workspace_hooks().write;
    if (!ws || !write)
        return -1;
    dictionary *d = ws->keptcopy ? ws->keptcopy : ws->data;
    if (!d)
        return -1;
    return write(d) == QERR_NONE ? 0 : -1;
}

} // extern "C"
