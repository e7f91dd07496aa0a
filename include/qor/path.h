/*
** qor/path.h
** Path ids: signed 16-bit numbers for folders. 0 is the default folder;
** negative ids index the table of folders made known by full path name.
** Every file operation takes a path id and a file name inside it.
*/
#ifndef QOR_PATH_H
#define QOR_PATH_H

#include "qor/sysfile.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* The longest full path name, terminator included. */
#define PATH_CHARS_MAX 2048
/* The longest file name, terminator included. */
#define PATH_FILENAME_MAX 512

/* Permissions of path_opensysfile. */
enum { PATH_READ_PERM = 1, PATH_WRITE_PERM = 2, PATH_RW_PERM = 3 };

/* The folder of a full path name (relative names start at the working
   folder) and the name inside it (`filename`, PATH_FILENAME_MAX bytes,
   may be null; empty when the name is a folder). 0 when it exists; -1
   otherwise, with *path and the name still set when the folder exists. */
QOR_API qerr path_frompathname(const char *fullname, int16_t *path, char *filename);
/* The full path name of a file in a folder (or of the folder, for an
   empty name) into `fullpath` (PATH_CHARS_MAX bytes). 0, or -1 for an
   unknown path id or a name too long. */
QOR_API qerr path_topathname(int16_t path, const char *name, char *fullpath);
/* The default folder's path id, or 0 when none was set (the working
   folder then serves). */
QOR_API int16_t path_getdefault(void);
QOR_API void path_setdefault(int16_t path, qlong flags);
/* 1 when the name holds a path separator, else 0; also in *flag. */
QOR_API qlong path_namehasseparators(const char *name, qlong *flag);
/* 1 when a file or folder of that name exists in the folder. */
QOR_API qlong path_exists(int16_t path, const char *name);

/* Creates the file (or truncates it) for reading and writing; the
   four-character type is not kept on this platform. 0, or a file error
   code (also left in g_qor_fileerror). */
QOR_API qerr path_createsysfile(const char *name, int16_t path, uint32_t type, filehandle *fh);
/* Opens an existing file with the permission PATH_READ_PERM,
   PATH_WRITE_PERM or PATH_RW_PERM. 0, or a file error code. */
QOR_API qerr path_opensysfile(const char *name, int16_t path, filehandle *fh, qlong perm);
/* 0, or -1 when the file cannot be deleted. */
QOR_API qerr path_deletefile(const char *name, int16_t path);
/* Puts the temporary file in the final file's place in one step, keeping
   the final file's permissions; a read-only final file is refused. 0 when
   the names are equal or on success, else the error (posted). */
QOR_API qerr path_overwritefile(const char *tmpname, int16_t path, const char *finalname,
                                uint32_t type);

QOR_END_DECLS

#endif
