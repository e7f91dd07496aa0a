/*
** runtime/application/application_substitution.cpp
** "definesubstitution": a class name that object boxes replace, when it
** is typed, by a whole other text. The boxes keep the table; the
** application only checks the message's shape and passes it on.
*/
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

// A name and at least one atom of replacement; anything else would
// define a substitution that types nothing.
void qor_definesubstitution(object *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "definesubstitution: needs a class name and its replacement");
        return;
    }
    if (auto set = qor::application_hooks().substitute_set)
        set(atom_getsym(argv), argc - 1, argv + 1);
}

} // namespace

namespace qor {

void application_addsubstitutionmessage(qorclass *c) {
    class_addmethod(c, qor::as_method(qor_definesubstitution), "definesubstitution", ATOM_GIMME, 0);
}

} // namespace qor
