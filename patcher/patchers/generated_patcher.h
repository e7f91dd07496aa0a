/*
** patcher/patchers/generated_patcher.h
** The patcher a window of the program generates for itself (the console,
** the file preferences, the colour pop-up) from a dictionary of its settings.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/object.h"

namespace qor {

// A patcher made from the settings, which it frees. It is nobody's child
// even when made while a document loads; null when it cannot be made.
object *generated_patcher_new(dictionary *settings);

} // namespace qor
