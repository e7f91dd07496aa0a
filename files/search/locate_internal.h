/*
** files/search/locate_internal.h
** What the search files share: the collective-exclusive test and the
** default path as a list.
*/
#pragma once

#include "qor/class.h"
#include "qor/pathlist.h"

namespace qor {

/* Whether files are looked up only in collectives and the support list. */
bool locate_exclusive();
/* The default list; while it is empty, the default folder alone as a
   one-node list in `alone`; null when there is no default folder. */
t_pathlink *locate_defaultlist(t_pathlink &alone);

} // namespace qor


namespace qor {

/* The application object's "useslowbutcompletesearching",
   "enablepathcache", "getenablepathcache" and "dumppathcache". */
void locate_addappmessages(qorclass *c);

} // namespace qor
