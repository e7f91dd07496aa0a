/*
** files/path_internal.h
** Path ids resolved to platform path names, for the file layer's own
** files.
*/
#pragma once

#include "qor/path.h"

#include <string>

namespace qor {

/* The platform path name of a name inside a folder (the folder itself for
   an empty name; a name starting with "/" stands alone). False for an
   unknown path id. */
bool path_resolve(int16_t path, const char *name, std::string &out);

} // namespace qor
