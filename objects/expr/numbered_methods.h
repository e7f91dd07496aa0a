/*
** objects/expr/numbered_methods.h
** The messages the extra inlets of "expr" and "if" send: "in1" .. "in9"
** (int), "ft1" .. "ft9" (float) and "sm1" .. "sm9" (symbol), one method
** each, N naming the argument N + 1.
*/
#pragma once

#include "objects/expr/expr_record.h"

#include "qor/class.h"

#include <cstdio>

namespace qor::expr {

inline void add_numbered_methods(qorclass *c, const method (&in)[kMaxArgs], const method (&ft)[kMaxArgs],
                                 const method (&sm)[kMaxArgs]) {
    for (int n = 1; n <= kMaxArgs; n++) {
        char name[8];
        std::snprintf(name, sizeof name, "in%d", n);
        class_addmethod(c, in[n - 1], name, ATOM_LONG, 0);
        std::snprintf(name, sizeof name, "ft%d", n);
        class_addmethod(c, ft[n - 1], name, ATOM_FLOAT, 0);
        std::snprintf(name, sizeof name, "sm%d", n);
        class_addmethod(c, sm[n - 1], name, ATOM_GIMME, 0);
    }
}

} // namespace qor::expr
