/*
** qor/patcherfile.h
** A patcher's relation to its file: the type it is saved as, naming it
** after a file, and saving it.
*/
#ifndef QOR_PATCHERFILE_H
#define QOR_PATCHERFILE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Saves the patcher's document as JSON text in the file, replacing it in
   one step; names the patcher after the file and marks it clean. With
   flags 1 a subpatcher without a file of its own saves the document that
   holds it. 0, or the file layer's error code (posted). */
QOR_API qerr jpatcher_saveto(object *p, object *view, const char *filename, int16_t path,
                             qlong flags);
/* Names the patcher after the file: "name" without the suffix of its
   type, "filename" as given, and the folder. */
QOR_API void jpatcher_filename(object *p, const char *filename, int16_t path);
/* "JSON" for a patcher of the "box" namespace; "y" and the namespace's
   first three letters in upper case for a code-generating kind. */
QOR_API symbol *jpatcher_getfiletype(object *p);
QOR_API uint32_t jpatcher_filetype(object *p);

QOR_END_DECLS

#endif
