/*
** qor/fileusage.h
** How an object tells what files it uses: in its "fileusage" method it
** appends one message per use to the buffer it is given. Nothing acts
** at once; whoever gathers evaluates the buffer later, with "#CX" bound
** to itself, so each message reaches its method of the same name.
*/
#ifndef QOR_FILEUSAGE_H
#define QOR_FILEUSAGE_H

#include "qor/atomarray.h"
#include "qor/binbuf.h"

QOR_BEGIN_DECLS

/* A file in a folder: with a folder, the name's last path component; with
   folder 0, the name as found on the search path and its folder (or as
   given when it is not found). Bits 0 and 2 of flags are the reporter's. */
QOR_API void fileusage_addfile(binbuf *b, qlong flags, symbol *name, int16_t path);
/* The same file reported as "addfiletype", the message gatherers that
   sort files by their kind answer (a project copies it into its kind's
   folder). Named by no description of its own: the form of
   fileusage_addfile, whose arguments and name lookup it shares. */
QOR_API void fileusage_addfiletype(binbuf *b, qlong flags, symbol *name, int16_t path);
/* A file name or a full path name, as given. */
QOR_API void fileusage_addfilename(binbuf *b, qlong flags, symbol *name);
QOR_API void fileusage_addpathname(binbuf *b, qlong flags, symbol *name);
/* A whole folder by its path id. */
QOR_API void fileusage_addfolder(binbuf *b, int16_t path, qlong flag);
QOR_API void fileusage_copyfolder(binbuf *b, symbol *name, qlong value);
QOR_API void fileusage_makefolder(binbuf *b, symbol *name);
/* A package, with the names of its parts it needs (null: the whole
   package); a package that is not installed is posted and not added. */
QOR_API void fileusage_addpackage(binbuf *b, symbol *package, atomarray *names);

QOR_END_DECLS

#endif
