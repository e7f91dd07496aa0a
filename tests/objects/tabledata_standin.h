/*
** tests/objects/tabledata_standin.h
** A stand-in of the outside table storage "tabledata": only what table
** access asks of it (its handle of values and their count). One class for
** every test of the process, registered once.
*/
#pragma once

#include "support/class_helpers.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::test {

struct TableData {
    object ob;
    qlong *values;
    qlong count;
};

inline void tabledata_gettabhandle(TableData *x, qlong ***out) { *out = &x->values; }
inline void tabledata_getsize(TableData *x, qlong *out) { *out = x->count; }

inline qorclass *tabledata_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("tabledata", nullptr, nullptr, sizeof(TableData), nullptr, 0);
        class_addmethod(k, M(tabledata_gettabhandle), "gettabhandle", ATOM_CANT, 0);
        class_addmethod(k, M(tabledata_getsize), "getsize", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace qor::test
