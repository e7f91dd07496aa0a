/*
** tests/parameters/record/registration_support.h
** A real, registered parameter record for any owner object whose
** extension knows its patcher ("#P"): what a parameter-enabled object
** gets when its patcher loads, for the tests that need the hub to know
** parameters by name.
*/
#pragma once

#include "parameters/record/param_object.h"

#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/symbol.h"

namespace qor::test {

// The owner keeps the record in its extension as the object-side
// interface does; it registers as if its patcher had loaded.
inline param_object *register_parameter(object *owner, const char *name) {
    param_object *x = param_object_new(owner);
    if (!x)
        return nullptr;
    object_obex_store(owner, gensym("_parameter"), x);
    x->longname = gensym(name);
    param_object_loadfn(x);
    return x;
}

} // namespace qor::test
