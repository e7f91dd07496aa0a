/*
** files/paths/path_internal.h
** Path ids resolved to platform path names, for the file layer's own
** files.
*/
#pragma once

#include "qor/path.h"

#include <string>

namespace qor {

/* The platform path name of a name inside a folder (the folder itself for
   an empty name). With folder 0 a name starting with "/" stands alone;
   with any other folder a name holding '/', "." or ".." is refused.
   False for an unknown path id or a refused name. */
bool path_resolve(int16_t path, const char *name, std::string &out);

/* The path id of an existing folder given by its native name, made when
   new; 0 when it is no folder or the table is full. */
int16_t path_idofnative(const std::string &native);

enum class KnownFolder { App, Support, Home, Desktop, Documents, UserProduct, Preferences, Temporary };
/* The native name of a well-known folder; false when it is missing. The
   preferences folder is made when missing; the temporary folder is
   emptied on its first use in the process and made anew. */
bool path_knownfolder(KnownFolder which, std::string &native);
/* The name "/" goes by as a volume. */
std::string path_bootvolume();
std::string path_bundleidentifier();

/* The type kept with a file (its native name), or 0. */
uint32_t path_typeattribute(const std::string &native);
/* A name with a bundle suffix (".wqo", ".component", ".app"). */
bool path_ispackagename(const char *name);

/* '/', ':' or backslash. */
bool path_isseparator(char c);
/* The separator a path style writes. */
char path_styleseparator(qlong style);

} // namespace qor
