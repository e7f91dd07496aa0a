/*
** core/containers/container_classes.h
** The class records of the containers, for the object system's boot, which
** makes them (linklist_initclass, hashtab_initclass) before the class
** namespace table exists and registers them in "nobox" right after.
*/
#pragma once

#include "qor/class.h"

namespace qor {

// Null until the matching _initclass has run.
qorclass *linklist_class();
qorclass *hashtab_class();
qorclass *hashtab_entry_class();
qorclass *quickmap_class();

} // namespace qor
