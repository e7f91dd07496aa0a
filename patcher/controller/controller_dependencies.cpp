/*
** patcher/controller/controller_dependencies.cpp
** The controller's dependency edits. They reach the patcher's own
** operations and open no transaction: a dependency is document metadata
** that undo has never covered, and a recorded step would undo nothing.
*/
#include "patcher/controller/controller_dependencies.h"

#include "patcher/controller/controller_record.h"
#include "patcher/dependencies/patcher_dependencies.h"

#include "qor/object.h"
#include "qor/symbol.h"

namespace {

object *patcher_of(object *c) {
    if (!c || object_classname(c) != gensym("jpatchercontroller"))
        return nullptr;
    return reinterpret_cast<jpatchercontroller *>(c)->c_patcher;
}

} // namespace

extern "C" {

qerr jpatchercontroller_adddependency(object *c, symbol *name, uint32_t type) {
    object *p = patcher_of(c);
    if (!p)
        return QERR_GENERIC;
    return jpatcher_adddependency(p, name, type);
}

qerr jpatchercontroller_removedependencyat(object *c, qlong index) {
    object *p = patcher_of(c);
    if (!p)
        return QERR_GENERIC;
    return jpatcher_removedependencyat(p, index);
}

qerr jpatchercontroller_cleardependencies(object *c) {
    object *p = patcher_of(c);
    if (!p)
        return QERR_GENERIC;
    return jpatcher_cleardependencies(p);
}

} // extern "C"
