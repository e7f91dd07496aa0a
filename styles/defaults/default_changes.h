/*
** styles/defaults/default_changes.h
** A changed object default reaching the objects that still hold the old
** value, while those the user changed keep theirs.
*/
#pragma once

#include "qor/patcher.h"

extern "C" {

/* Sets the object's attribute to the change's new value when it holds
   the old one atom for atom; nothing for an object without that value,
   an empty value or one of another length. */
void defaults_setdefaultvalue(object *x, const t_defaultchange *change);

} // extern "C"
