/*
** patcher/controller/patcher_controller.cpp
** The editing controller's record, made and freed with its patcher, and
** the undo manager's serial numbers that the dirty state compares.
*/
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <mutex>

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

jpatchercontroller *as_controller(object *x) {
    return x && object_classname(x) == gensym("jpatchercontroller")
               ? reinterpret_cast<jpatchercontroller *>(x)
               : nullptr;
}

void controller_free(jpatchercontroller *x) { sysmem_freeptr(x->c_undo); }

void make_class() {
    qorclass *c = class_new("jpatchercontroller", nullptr, qor::as_method(controller_free),
                            sizeof(jpatchercontroller), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jpatchercontroller_initclass(void) { std::call_once(g_once, make_class); }

object *jpatchercontroller_new(object *patcher) {
    jpatchercontroller_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<jpatchercontroller *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->c_patcher = patcher;
    x->c_undo = static_cast<undomanager *>(sysmem_newptrclear(sizeof(undomanager)));
    if (!x->c_undo) {
        object_free(x);
        return nullptr;
    }
    x->c_undo->u_nextserial = 1;
    return &x->c_ob;
}

qlong jpatchercontroller_topserial(object *controller) {
    jpatchercontroller *x = as_controller(controller);
    return x ? x->c_undo->u_topserial : 0;
}

} // extern "C"

namespace qor {

qlong undomanager_record(object *controller) {
    jpatchercontroller *x = as_controller(controller);
    if (!x)
        return 0;
    x->c_undo->u_topserial = x->c_undo->u_nextserial++;
    return x->c_undo->u_topserial;
}

} // namespace qor
