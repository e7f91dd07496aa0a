/*
** boxes/base/box_from_dictionary.h
** A box made from its creation dictionary in the order every box is made:
** allocated, jbox_new, the class's own fields, the dictionary's attributes,
** jbox_ready.
*/
#pragma once

#include "qor/jbox.h"

namespace qor {

// Null without a dictionary as the first argument or when the box cannot
// be made; `init` (may be null) sets the class's own fields.
jbox *box_from_dictionary(qorclass *c, qlong flags, qlong argc, atom *argv, void (*init)(jbox *));

} // namespace qor
