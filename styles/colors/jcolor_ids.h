/*
** styles/colors/jcolor_ids.h
** The ids of the named interface colours that the program paints with.
** Every one must be defined by the shipped default theme (or the interface
** definition under it): a colour missing there paints nothing.
*/
#pragma once

#include <cstddef>

namespace qor {

/* The ids, sorted by their bytes; `count` gets their number. */
const char *const *jcolor_ids(size_t *count);

} // namespace qor
