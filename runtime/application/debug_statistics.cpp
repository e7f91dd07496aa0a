/*
** runtime/application/debug_statistics.cpp
** The statistics interface in its inert form: the singleton is made only
** from a registered "qordebug" class, and none is registered.
*/
#include "runtime/application/debug_statistics.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/sysmem.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdarg>

namespace {

struct StatisticsObject {
    object ob;
    qlong enabled;
};

StatisticsObject *s_singleton = nullptr;

qorclass *statistics_class() { return class_findbyname(gensym("nobox"), gensym("qordebug")); }

} // namespace

extern "C" {

void qordebug_makeinstance() {
    if (!s_singleton && statistics_class())
        s_singleton =
            static_cast<StatisticsObject *>(object_new(gensym("nobox"), gensym("qordebug")));
}

qlong qordebug_isenabled() { return s_singleton ? s_singleton->enabled : 0; }

qerr qordebug_setatoms(const char *name, qlong argc, atom *argv) {
    if (!statistics_class() || !name)
        return -1;
    qordebug_makeinstance();
    if (!s_singleton || !s_singleton->enabled)
        return -1;
    symbol *attr = gensym(name);
    if (!object_attr_get(s_singleton, attr))
        object_addattr_atoms(s_singleton, attr, gensym("atom"), 0, 0, nullptr);
    return object_attr_setvalueof(s_singleton, attr, argc, argv);
}

qerr qordebug_setformat(const char *name, const char *format, ...) {
    // Boxes and views report on every make and free: with no instance the
    // answer is 0 whatever the class, and asking for the class would send
    // the loader searching the disk each time.
    if (!s_singleton || !qordebug_isenabled() || !statistics_class())
        return 0;
    qlong argc = 0;
    atom *argv = nullptr;
    va_list args;
    va_start(args, format);
    qerr err = atom_setformat_va(&argc, &argv, format, args);
    va_end(args);
    if (err != QERR_NONE)
        return err;
    err = qordebug_setatoms(name, argc, argv);
    sysmem_freeptr(argv);
    return err;
}

} // extern "C"
