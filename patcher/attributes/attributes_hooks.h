/*
** patcher/attributes/attributes_hooks.h
** What the patcher's attributes ask of the folders above: the object
** defaults' value of an attribute (styles/) and the flags of a toolbar
** (windows/). Those folders fill the table when the library is loaded;
** an empty slot does what its comment says.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct AttributesHooks {
    // The object-defaults value of the object's attribute: 0 with the
    // atoms (freed by the caller with sysmem_freeptr when *mustfree is
    // set); *argc 0 when there is none. Null: no attribute has a default.
    qerr (*defaults_attr_getvalueof)(object *x, symbol *attrname, qlong *argc, atom **argv,
                                     char *mustfree);
    // True with the toolbar's flags when the id names a toolbar. Null: no
    // toolbar is known.
    bool (*toolbar_flags)(symbol *id, qlong *flags);
};

AttributesHooks &attributes_hooks();

} // namespace qor
