/*
** core/classes/classes_hooks.h
** What class registration asks of the folders built on the object system:
** the external-object file suffix, the parameter attributes, the reference
** pages, the object defaults and the styles. Each folder fills its slots
** when the library loads; a slot left empty means that folder is absent,
** and registration goes on without it.
*/
#pragma once

#include "qor/class.h"

namespace qor {

struct ClassesHooks {
    // Removes an external-object suffix from the name in place; true when
    // one was removed. Null: no suffix is known, names stay as given.
    bool (*strip_external_suffix)(char *name);
    // Adds the parameter attributes to a parameter-enabled box class.
    // Null: the class keeps only the flag registration sets.
    void (*parameter_init)(qorclass *c);
    // Gathers the reference information of a box class as it registers.
    // Null: nothing is gathered.
    void *(*gather_class_info)(symbol *classname);
    // Registers an attribute declared with "defaultname" with the object
    // defaults. Null: no default is kept for it.
    void (*register_default)(qorclass *c, object *attr);
    // True when the attribute takes its value from styles. Null: none does.
    qlong (*is_style_attr)(object *attr);
    // Lets a colour attribute follow a host default colour through the
    // styles. Null: no host colours are followed.
    void (*parameter_register_default_color_flags)(qorclass *c, symbol *attrname,
                                                   symbol *colorname, qlong flags);
    // Adds, as aliases of the class being installed, the other object
    // names the object-name table gives for its file. Null: a class has
    // only the aliases its own code declares.
    void (*make_aliases)(symbol *filename);
};

ClassesHooks &classes_hooks();

} // namespace qor
