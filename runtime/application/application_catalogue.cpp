/*
** runtime/application/application_catalogue.cpp
** "addobjecttocategory" and "setbadgeforcategory": start files add objects
** to the object catalogue's categories and badges to its categories. The
** catalogue lives in the browser; the application checks the two symbols
** and hands them on.
*/
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Two symbols, else the message is passed over with an error.
bool two_symbols(object *x, const char *message, qlong argc, atom *argv) {
    if (argc >= 2 && atom_gettype(argv) == ATOM_SYM && atom_gettype(argv + 1) == ATOM_SYM)
        return true;
    object_error(x, "%s: needs two names", message);
    return false;
}

// Both answer 0, whatever they were given: start files send them as plain
// lines, which take no answer.
void *qor_addobjecttocategory(object *x, symbol *, qlong argc, atom *argv) {
    auto add = qor::application_hooks().objdata_addobjecttocategory;
    if (two_symbols(x, "addobjecttocategory", argc, argv) && add)
        add(atom_getsym(argv), atom_getsym(argv + 1));
    return nullptr;
}

void *qor_setbadgeforcategory(object *x, symbol *, qlong argc, atom *argv) {
    auto set = qor::application_hooks().objdata_setcategorybadge;
    if (two_symbols(x, "setbadgeforcategory", argc, argv) && set)
        set(atom_getsym(argv), atom_getsym(argv + 1));
    return nullptr;
}

} // namespace

namespace qor {

void application_addcataloguemessages(qorclass *c) {
    class_addmethod(c, as_method(qor_addobjecttocategory), "addobjecttocategory", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_setbadgeforcategory), "setbadgeforcategory", ATOM_GIMME, 0);
}

} // namespace qor
