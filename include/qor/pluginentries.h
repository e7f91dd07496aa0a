/*
** qor/pluginentries.h
** Entry points older plug-ins still call, kept so that they load; none
** of them has an effect in this system.
*/
#ifndef QOR_PLUGINENTRIES_H
#define QOR_PLUGINENTRIES_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Copying a resource: always -1, there are none. */
QOR_API qlong rescopy(void);
QOR_API void notify_free(void);
QOR_API void inspector_open(void);
/* Updates come through the system's packages. */
QOR_API void sparkle_checkforupdates(void);

QOR_END_DECLS

#endif
