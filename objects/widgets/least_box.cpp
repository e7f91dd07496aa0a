/*
** objects/widgets/least_box.cpp
** The class the least user-interface boxes share.
*/
#include "objects/widgets/least_box.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {

// Prepares a box class that the caller must still give its methods and attributes and then
// register; a null result, from a name already taken or a failed class_new, leaves the caller
// nothing to extend.
qorclass *least_box_class(const char *name, method make, method free, size_t size, qlong flags) {
    if (class_findbyname(gensym("box"), gensym(name)))
        return nullptr;
    qorclass *c = class_new(name, make, free, qlong(size), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, flags);
    return c;
}

} // namespace qor
