/*
** patcher/editing/box_remove.cpp
** Removing boxes: each is announced "free" while it still stands (its
** lines go with it), then freed.
*/
#include "patcher/editing/patcher_editing.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/symbol.h"

using namespace qor;

extern "C" {

// Does nothing for a null box, a p that is no patcher, or one without p_extra.
void jpatcher_deleteobj(object *p, object *box) {
    jpatcher *x = patcher_record(p);
    if (!x || !box || !x->p_extra)
        return;
    jpatcher_boxnotify(p, box, gensym("free"));
    // Freeing one box may delete another through this same function. The earlier value is kept
    // here and put back after the free, so the outer deletion still finds its own box recorded.
    object *outer = x->p_extra->announcedfree;
    x->p_extra->announcedfree = box;
    object_free(box);
    x->p_extra->announcedfree = outer;
}

qerr jpatcher_remove(object *p, symbol *, qlong argc, atom *argv) {
    if (!patcher_record(p) || argc <= 0 || !argv || message_debug_blocking())
        return QERR_GENERIC;
    // Atoms that resolve to no box are skipped without an error.
    for (qlong i = 0; i < argc; i++)
        if (object *box = jpatcher_boxfromatom(p, argv + i))
            jpatcher_deleteobj(p, box);
    return QERR_NONE;
}

} // extern "C"
