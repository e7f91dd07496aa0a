/*
** browser/history/damaged_file.h
** A settings file of this folder that cannot be read is kept aside under
** "<name>.damaged" before a new one replaces it, so that what the user had
** is never written over.
*/
#pragma once

#include "qor/types.h"

namespace qor::history {

/* True when the file exists in the folder. */
bool file_exists(const char *name, int16_t folder);
/* Renames the file to "<name>.damaged" (replacing an older one) and posts
   an error naming `who`. */
void setaside_damaged(const char *who, const char *name, int16_t folder);

} // namespace qor::history
