/*
** patcherview/text/autocompletion_actant.cpp
** The link target of completion descriptions.
*/
#include "patcherview/text/autocompletion_actant.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/help.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {
namespace {

// Turns clicks on description links into opened reference pages. The accessor registers the class
// if needed and keeps a single instance in a static; the instance's "action" method parses the
// link text and ignores what it does not understand.
struct Actant {
    // Has to stay first, so that a pointer to the record is also a pointer to its object header.
    object ob;
};

void *actant_new() { return object_alloc(class_findbyname(gensym("nobox"), gensym("autocompletion_actant"))); }

// A link's text as atoms: "object" and a class name open its page.
void actant_action(Actant *, const char *text) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (!text || atom_setparse(&count, &atoms, text) != QERR_NONE)
        return;
    // "object metro" opens a page, while "object 5" does not, because its second atom is a number.
    // Further atoms are ignored.
    if (count >= 2 && atom_getsym(&atoms[0]) == gensym("object") && atoms[1].a_type == ATOM_SYM)
        openrefpage(atom_getsym(&atoms[1])->name);
    sysmem_freeptr(atoms);
}

} // namespace

object *autocompletion_actant() {
    static object *the = nullptr;
    if (the)
        return the;
    // If creating the object fails, the next call tries again, and this lookup keeps the class
    // from being registered twice.
    if (!class_findbyname(gensym("nobox"), gensym("autocompletion_actant"))) {
        qorclass *c = class_new("autocompletion_actant", qor::as_method(actant_new), nullptr,
                                sizeof(Actant), nullptr, 0);
        class_addmethod(c, qor::as_method(actant_action), "action", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    the = static_cast<object *>(object_new(gensym("nobox"), gensym("autocompletion_actant")));
    return the;
}

} // namespace qor
