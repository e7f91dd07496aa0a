/*
** qor/namedpipewrapper.h
** The named-pipe object ("namedpipewrapper", "nobox"). Its messages are
** private, sent with object_method:
**   "createnewpipe" (const char *name)             0 or -1
**   "openexisting" (const char *name)              0 or -1
**   "isopen"                                       1 or 0
**   "close"                                        0
**   "write" (const void *data, qlong length, qlong timeout ms)
**                                                  bytes written
**   "read" (void *buffer, qlong length, qlong timeout ms)
**                                                  bytes read; -1 for no
**                                                  buffer or length 0
**   "readline" (char **text, qlong *length, qlong timeout ms)
**                                                  0 when a line ended,
**                                                  -1 when the pipe failed
** A name is one item of the user's private folder of pipes: it may not
** hold "/" or be "." or "..". readline's text is a new block, freed with
** sysmem_freeptr, holding the line without its end (and without carriage
** returns); it waits, across time-outs, until a newline or zero byte
** arrives or the pipe fails.
*/
#ifndef QOR_NAMEDPIPEWRAPPER_H
#define QOR_NAMEDPIPEWRAPPER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Flag bit of namedpipewrapper_createnewpipe_flags: the pipe must not exist. */
#define NAMEDPIPE_FLAGS_MUSTNOTEXIST 1

/* Closes the wrapper's pipe, then makes a new pipe of the name: 0, or -1
   on failure or for a missing wrapper. */
QOR_API qerr namedpipewrapper_createnewpipe_flags(object *wrapper, const char *name, qlong flags);

QOR_END_DECLS

#endif
