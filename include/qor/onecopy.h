/*
** qor/onecopy.h
** Opening a document at most once: an already open document is shown
** instead of a second copy.
*/
#ifndef QOR_ONECOPY_H
#define QOR_ONECOPY_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The loaded (or already open) document, sent "vis"; null when it cannot
   be loaded. */
QOR_API object *onecopy_fileload(const char *name, int16_t path);

QOR_END_DECLS

#endif
