/*
** objects/widgets/least_box.h
** What the least user-interface boxes of this folder share: a class made
** only while no class of that name exists, so the full widget, or an
** external of that name, replaces it. Their boxes are made with
** qor::box_from_dictionary (boxes/base/box_from_dictionary.h).
*/
#pragma once

#include "qor/class.h"
#include "boxes/base/box_from_dictionary.h"
#include "qor/jbox.h"

namespace qor {

// Null when "box" already holds a class of that name.
qorclass *least_box_class(const char *name, method make, method free, size_t size, qlong flags);

} // namespace qor
