/*
** qor/filekind.h
** File kinds: the categories users see files in ("patcher", "helpfile",
** "collective", "object"), found from a file's suffix and type and, for a
** kind with child kinds, from the folders it lies in; each with an icon.
** Main thread only.
*/
#ifndef QOR_FILEKIND_H
#define QOR_FILEKIND_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* A drawing surface (see qor/jgraphics.h). */
typedef struct _jsurface t_jsurface;

/* 0 with the kind of the file in the folder; -1 otherwise, with "folder"
   for a folder and "file" for anything else. */
QOR_API qerr filekind_getname(const char *name, int16_t path, symbol **kind);
/* -1 for an unknown kind; else 0, and when the kind has suffix and type
   pairs, *allocated 1, their count and a new array of their types in
   pair order (repeats included) that the caller frees with
   sysmem_freeptr. */
QOR_API qerr filekind_getfiletypes(symbol *kind, qlong *count, uint32_t **types,
                                   qlong *allocated);
/* The kind's icon with one reference that the caller releases with
   jgraphics_surface_destroy; for a name that is no kind, the icon file
   "<name>_icon.png" loaded afresh. Null when there is none. */
QOR_API t_jsurface *filekind_nametoicon(symbol *kind);

QOR_END_DECLS

#endif
