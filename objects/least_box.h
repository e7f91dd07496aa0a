/*
** objects/least_box.h
** What the least user-interface boxes of this folder share: a class made
** only while no class of that name exists (so the full widget, or an
** external of that name, replaces it), and a box made from its creation
** dictionary in the order every box is made.
*/
#pragma once

#include "qor/class.h"
#include "qor/jbox.h"

namespace qor {

// Null when "box" already holds a class of that name.
qorclass *least_box_class(const char *name, method make, method free, size_t size, qlong flags);
// The box allocated, set up by jbox_new, then `init` (its own fields),
// its dictionary's attributes and jbox_ready; null without a dictionary.
jbox *least_box_new(qorclass *c, qlong flags, qlong argc, atom *argv, void (*init)(jbox *));

} // namespace qor
