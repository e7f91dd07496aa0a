/*
** core/legacy/legacy_creation.h
** The built-in creation list of the legacy class interface: an old-style
** object whose selectors are class names and whose functions are
** constructors. Typed creation sends to it; constructors reached through
** it are called without a receiver.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The object made by the last creation message, for outside code that
   looks it up by name. */
extern object *g_qor_newest;

} // extern "C"

namespace qor {

/* The receiver that stands for the creation list. */
object *legacy_creation_receiver();
/* The list's entry for a class name, or null. */
messlist *legacy_creation_entry(symbol *classname);
/* The path id of the external whose classes are being installed, or 0. */
int16_t legacy_install_path();

} // namespace qor
