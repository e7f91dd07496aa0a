/*
** objects/registry/table_hook.cpp
** Named tables as external objects and expressions reach them. The name's
** binding may be anything a patch bound to it, so only an object that is
** really a "tabledata" is asked for its values; anything else leaves the
** caller's variables as they were.
*/
#include "objects/registry/table_hook.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

object *table_data(symbol *name) {
    if (!name)
        return nullptr;
    object *bound = name->thing;
    if (!bound || object_isnogood(bound) || object_classname(bound) != gensym("tabledata"))
        return nullptr;
    return bound;
}

} // namespace

qlong table_get(symbol *name, qlong ***values, qlong *size) {
    object *data = table_data(name);
    if (!data)
        return -1;
    qlong **found = nullptr;
    qlong count = 0;
    object_method(data, gensym("gettabhandle"), &found);
    object_method(data, gensym("getsize"), &count);
    if (values)
        *values = found;
    if (size)
        *size = count;
    return 0;
}

qlong table_dirty(symbol *name) {
    object *data = table_data(name);
    if (!data)
        return -1;
    object_notify(data, gensym("modified"), nullptr);
    return 0;
}

void *tabfromhandle(handle, qlong) { return nullptr; }
