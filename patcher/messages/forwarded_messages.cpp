/*
** patcher/messages/forwarded_messages.cpp
** Messages whose work another topic or a higher layer does: the dirty
** state and patcher notifications, disposing of the patcher, its class
** namespace, deleting one of its boxes, overridden prototypes, and the
** file browser's and the projects' services (snippet information, web
** addresses dropped, the conflict window of a collective).
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "patcher/editing/patcher_editing.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/class.h"
#include "qor/dictionary.h"

#include <cstdint>

namespace {

void *dirty_msg(object *p) {
    jpatcher_dirty(p);
    return nullptr;
}

void *clean_msg(object *p) {
    jpatcher_clean(p);
    return nullptr;
}

void *dispose_msg(object *p) {
    jpatcher_dispose(p);
    return nullptr;
}

void *setclassnamespace_msg(object *p, symbol *name_space) {
    jpatcher_setclassnamespace(p, name_space);
    return nullptr;
}

void *patchernotify_msg(object *p, symbol *change) {
    jpatcher_patchernotify(p, change);
    return nullptr;
}

// Only a box of this patcher: anything else is not the patcher's to free.
void *deleteobj_msg(object *p, object *box) {
    jpatcher *x = qor::patcher_record(p);
    if (x && box && qor::patcher_holdsbox(x, box))
        jpatcher_deleteobj(p, box);
    return nullptr;
}

// The file browser offers nothing for a dropped web address yet.
void *drag_url_msg(object *, object *, qlong, object *, symbol *) { return nullptr; }

void *getsnippetinfo_msg(object *p, object *view, dictionary *info, qlong count, atom *boxes) {
    auto update = qor::patchers_hooks().snippetinfo_update;
    qerr err = QERR_NONE;
    if (update && info)
        err = update(p, view, info, count, boxes);
    return reinterpret_cast<void *>(static_cast<intptr_t>(err));
}

void *resolveconflicts_msg(object *p) {
    if (auto show = qor::patchers_hooks().resolveconflicts_show)
        show(p);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_forwarded_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(dirty_msg), "dirty", 0);
    class_addmethod(c, as_method(clean_msg), "clean", 0);
    class_addmethod(c, as_method(dispose_msg), "dispose", 0);
    class_addmethod(c, as_method(deleteobj_msg), "deleteobj", ATOM_CANT, 0);
    class_addmethod(c, as_method(setclassnamespace_msg), "setclassnamespace", ATOM_SYM, 0);
    class_addmethod(c, as_method(patchernotify_msg), "patchernotify", ATOM_CANT, 0);
    class_addmethod(c, as_method(drag_url_msg), "drag_url", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_getoverriddenprototype), "getoverriddenprototype",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(getsnippetinfo_msg), "getsnippetinfo", ATOM_CANT, 0);
    class_addmethod(c, as_method(resolveconflicts_msg), "resolveconflicts", 0);
}
