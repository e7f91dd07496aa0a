/*
** patcher/geometry/geometry_class.cpp
** The geometric queries as messages of the patcher class. Code calls
** them as functions (the hit test's point travels as two doubles); the
** messages let a class look them up by name.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "core/classes/class_record.h"

#include "qor/class.h"

extern "C" {

void jpatcher_geometry_initclass(qorclass *c) {
    class_addmethod(c, qor::as_method(jpatcher_getneighbors), "getneighbors", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jpatcher_boxspan), "boxspan", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jpatcher_hittest), "hittest", ATOM_CANT, 0);
}

} // extern "C"
