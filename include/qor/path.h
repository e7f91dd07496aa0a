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

/* The folder of a full path name in any form path_nameconform reads
   (a native name starts with '/'; "./" starts at the application folder)
   and the name inside it (`filename`, PATH_FILENAME_MAX bytes,
   may be null; empty when the name is a folder). 0 when it exists; -1
   otherwise, with *path and the name still set when the folder exists. */
QOR_API qerr path_frompathname(const char *fullname, int16_t *path, char *filename);
/* The same, except that only the folder must exist: the name of an item
   that is not there yet is the folder and the name's last part. */
QOR_API qerr path_frompotentialpathname(const char *fullname, int16_t *path, char *filename);
/* The program's full name (Volume:/path) of a file in a folder, or of the
   folder for an empty or null name, into `fullpath` (PATH_CHARS_MAX
   bytes). 0, or -1 for an unknown path id, a name that is not one item of
   the folder, a name too long, or, when `must_exist` is nonzero, an item
   that does not exist. Before handing it to the system, convert it with
   path_nameconform to the native form. */
QOR_API qerr path_topotentialname(int16_t path, const char *name, char *fullpath, qlong must_exist);
/* The platform's absolute path of an item of a folder (it need not
   exist), into dest (PATH_CHARS_MAX): the root form, which names other
   volumes under their mount points. This platform has no "/Volumes"
   folder that also holds the boot volume, so the boot volume's items
   keep their path from the root. 0, or the error of path_topotentialname
   (-1 for a null dest). */
QOR_API qerr path_toabsolutesystempath(int16_t path, const char *name, char *dest);
/* path_topotentialname with the item required to exist. */
QOR_API qerr path_topathname(int16_t path, const char *name, char *fullpath);
/* The native root name of an existing item of a folder as a new UTF-16
   text (the caller frees it with sysmem_freeptr) and its length in units
   (length may be null). 0, or the error of finding or converting the
   name; -1 for a null text. */
QOR_API qerr path_topotentialunicodename(int16_t path, const char *name, uint16_t **text,
                                         qlong *length);
/* path_frompathname (must_exist nonzero) or path_frompotentialpathname of
   a zero-terminated UTF-16 name; -1 for a null text or path, or a text
   that is no valid UTF-16. */
QOR_API qerr path_fromunicodepathname(const uint16_t *text, int16_t *path, char *filename,
                                      qlong must_exist);
/* The default folder's path id, or 0 when none was set (every table
   operation given folder 0 then fails). */
QOR_API int16_t path_getdefault(void);
/* Makes the folder the default path (with its subfolders when `subfolders`
   is nonzero). Ignored for an id that is not negative or not known, while
   the program starts up and while a project is current. */
QOR_API void path_setdefault(int16_t path, qlong subfolders);
/* The same for a negative id, without the start-up and project tests. */
QOR_API void path_restoredefault(int16_t path);
/* The well-known folders' path ids, 0 when the folder is missing: the
   folder of the application file, the support folder, the user's home,
   desktop and Documents, the user product folder (in Documents, named
   after the application), and the application's temporary folder (made
   when missing, emptied once per process). There is no examples folder. */
QOR_API int16_t path_getapppath(void);
QOR_API int16_t path_getsupportpath(void);
QOR_API int16_t path_userfolder(void);
QOR_API int16_t path_desktopfolder(void);
QOR_API int16_t path_userdocfolder(void);
QOR_API int16_t path_userqorfolder(void);
QOR_API int16_t path_tempfolder(void);
QOR_API int16_t path_examplesfolder(void);
/* The bundle's resources folder. */
QOR_API int16_t path_resourcespath(void);
/* The shared product folder: named after the application in the system's
   folder of shared user data; 0, with an error posted when that folder is
   missing. */
QOR_API int16_t path_systemqorfolder(void);
/* The maker's folder in the user's Application Support folder. */
QOR_API int16_t path_appsupport_q52folder(void);
/* The subfolder named after the application in the folder; 0 for folder
   0 or when it is missing. */
QOR_API int16_t path_doqorfolder(int16_t path);
/* The application's name, which names the product folders. */
QOR_API const char *path_userqorfoldername(void);
/* The program's full name of the application file (PATH_CHARS_MAX
   bytes), for code of this interface that runs outside the application;
   nonzero, with an empty name, when it cannot be found. */
QOR_API qerr path_juv_getapppath(char *name);
/* Does nothing: there is no examples folder to copy. */
QOR_API void path_copyexamples(void);

/* Table look-ups. Id 0 is the default path (failing while there is none);
   positive ids are refused. 0 on success, else -1. */
/* The folder's own name (PATH_FILENAME_MAX; the boot volume's name for
   "/") and its parent's id; -1 also at the root. */
QOR_API qerr path_getname(int16_t path, char *name, int16_t *parent);
/* The id of the existing subfolder `name` (one item of the folder; a
   symbolic link to a folder is followed); the subfolder is not made. */
QOR_API qerr path_getpath(int16_t path, const char *name, int16_t *newpath);
/* Nonzero for the root folder of a volume, or when it cannot be told. */
QOR_API qlong path_isroot(int16_t path);

/* Path styles: the separator and prefixes a converted name is written in.
   The program's own, the native and the slash styles write the same text. */
enum {
    PATH_STYLE_PROGRAM = 0,
    PATH_STYLE_NATIVE = 1,
    PATH_STYLE_COLON = 2,
    PATH_STYLE_SLASH = 3,
    PATH_STYLE_BACKSLASH = 4
};
/* Path types: the form a converted name takes. */
enum {
    PATH_TYPE_ASIS = 0,       /* the kind of the input */
    PATH_TYPE_ABSOLUTE = 1,   /* Volume:/folder/name */
    PATH_TYPE_RELATIVE = 2,   /* ./folder/name, from the application folder */
    PATH_TYPE_ROOT = 3,       /* /folder/name: the root form */
    PATH_TYPE_SUPPORT = 4,    /* Q52:/name, in the support folder */
    PATH_TYPE_NATIVE = 5,     /* the root form; a native root name passes unchanged */
    PATH_TYPE_DESKTOP = 6,    /* Desktop:/name */
    PATH_TYPE_HOME = 7,       /* ~/name */
    PATH_TYPE_TEMPORARY = 8,  /* Tempfolder:/name */
    PATH_TYPE_USERFOLDER = 9, /* Userqor:/name */
    PATH_TYPE_INDEX = 10,     /* the content index's form */
    PATH_TYPE_PLUGINFO = 11,  /* Q52_AU:/, Q52_VST:/, Q52_VST3:/ */
    PATH_TYPE_PACKAGE = 12    /* Package:/package/name, on input only */
};

/* Converts a path name between the forms above into `dest`
   (PATH_CHARS_MAX bytes). 0, or -1 when either text is null or the
   conversion does not apply (the destination is then unusable). Nothing
   is posted. */
QOR_API qerr path_nameconform(const char *src, char *dest, qlong style, qlong type);

/* 3 when a '/' comes first or follows the first ':', 4 for a backslash
   after it, 2 for a plain ':'; -1 without '/' or ':'. */
QOR_API qlong path_getstyle(const char *name);
/* The first separator met ('/' for ":/"), or 0. */
QOR_API char path_getseparator(const char *name);
/* 1 when the name holds a separator ('/', ':' or backslash), else 0.
   *flag is 1 when the name starts with ':', "./", ".\" or '/', or when its
   first separator is ':' or a backslash; 0 otherwise. */
QOR_API qlong path_namehasseparators(const char *name, qlong *flag);
/* 1 with *kind 2 for "./" or ".\", 1 with *kind 1 for a leading ':';
   0 with *kind 0 otherwise. */
QOR_API qlong path_nameisrelative(const char *name, qlong *kind);
/* fullpath relative to the folder base ("./media/x.wav", "../proj2/x.wav",
   "." for the folder itself) into out (PATH_CHARS_MAX). 0; -1 with out
   empty when a name cannot be formed, -1 with out holding fullpath when
   the two lie on different volumes. */
QOR_API qerr path_torelativepath(int16_t base, const char *fullpath, char *out);
/* The folder and file name (PATH_FILENAME_MAX) that a relative name gives
   from the folder base; with makefolders, missing folders of the name are
   made. 0, else the error of the last parse. */
QOR_API qerr path_fromrelativepath(int16_t base, const char *relative, char *filename,
                                   int16_t *path, qlong makefolders);
/* 1 when the text is a name relative to a folder, else 0. */
QOR_API qlong path_isrelativepath(const char *text);
/* Appends the style's separator unless the name already ends in one. */
QOR_API void path_finalseparator(char *name, qlong style);
/* The last component without a final separator (PATH_FILENAME_MAX). */
QOR_API void path_lastname(const char *name, char *dest);
/* The text after the last separator not in first position, or the whole
   name (PATH_FILENAME_MAX). */
QOR_API void path_namefrompathname(const char *name, char *dest);
/* Splits at the last separator before the final character: the folder
   part (PATH_CHARS_MAX) and the file name (PATH_FILENAME_MAX), neither
   with a final separator. The length of the file name. */
QOR_API qlong path_splitnames(const char *name, char *folder, char *filename);
/* Folder and file name joined with the separator, not doubled. */
QOR_API void path_concat(char *dest, const char *folder, const char *filename, char separator);
/* Removes "." and ".." components in place; ".." never climbs above the
   first component. */
QOR_API void path_normalize(char *name, char separator);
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

/* What a file or folder is. Flags: 1 alias (a symbolic link, resolved:
   its target's information is given), 2 folder, 4 package (a folder with
   a bundle suffix). A folder's type is 'fold'; a file's type and creator
   are those set with path_setfileinfo, else 0. */
typedef struct _fileinfo {
    uint32_t type;
    uint32_t creator;
    uint32_t reserved;
    uint32_t flags;
} t_fileinfo;
enum { PATH_FILEINFO_ALIAS = 1, PATH_FILEINFO_FOLDER = 2, PATH_FILEINFO_PACKAGE = 4 };

/* 0, or -1 when the item does not exist or the folder is unknown. */
QOR_API qerr path_fileinfo(const char *name, int16_t path, t_fileinfo *info);
/* Keeps type and creator with the file; -1 where the file system refuses. */
QOR_API qerr path_setfileinfo(const char *name, int16_t path, const t_fileinfo *info);
/* 1 when the item is a folder (and, when asked, not a package). */
QOR_API qlong path_namesfolder(int16_t path, const char *name, qlong exclude_packages);
/* What path_fileinfo gives, except that a type not in the list (count
   above 0) is dropped, and an item without a type gets the one the format
   table tells within the list (its contents read when `sniff` is
   nonzero); a folder's type is 'fold' or its package's type. For a
   collective volume (positive id), the type of the collective's entry,
   creator and flags 0. 0, or -1. */
QOR_API qerr path_extendedfileinfo(const char *name, int16_t path, t_fileinfo *info,
                                   const uint32_t *types, int16_t count, qlong sniff);
/* path_extendedfileinfo within the document types, contents read. */
QOR_API qerr path_getqorfiletype(const char *name, int16_t path, uint32_t *type);
/* For a collective volume, whether its collective is marked as a source of
   resources; 0 for every folder of the table. The name is not used. */
QOR_API qlong path_fileisresource(const char *name, int16_t path);
/* The folder and file name (PATH_FILENAME_MAX) of the open collective
   behind a volume (positive path id). 0, or -1 when none is open there. */
QOR_API qerr path_collpathnamefrompath(int16_t volume, int16_t *path, char *name);
/* The folder and name (PATH_FILENAME_MAX) of the file behind an open
   handle; the folder's id is made when new. 0, or -1 for a handle on
   memory or a file that is gone. */
QOR_API qerr path_infoforopensysfile(filehandle fh, char *name, int16_t *path);

/* Resource forks. Files on this platform have one stream of data and no
   resource fork, so these answer -1, make no file and give no handle
   (*fh and *refnum are cleared). */
QOR_API qerr path_openresfile(const char *name, int16_t path, int16_t *refnum, qlong perm);
QOR_API qerr path_openressysfile(const char *name, int16_t path, filehandle *fh, qlong perm);
QOR_API qerr path_createressysfile(const char *name, int16_t path, uint32_t type, filehandle *fh);

/* The platform's opaque reference to a file or folder (80 bytes) as
   plug-ins written for another platform's file manager pass it. This
   platform has no such references: nothing can be made from or into one,
   so path_fromfsref answers 0, path_tofsref and pathname_fromfsref -1
   (their outputs cleared). Name items by path id and name instead. */
typedef struct _fsref {
    unsigned char hidden[80];
} t_fsref;
QOR_API int16_t path_fromfsref(const t_fsref *ref);
QOR_API qerr path_tofsref(int16_t path, const char *name, t_fsref *ref);
QOR_API qerr pathname_fromfsref(int16_t *path, char *name, const t_fsref *ref);

/* Dates are whole seconds since 1904-01-01 00:00 UTC. Any output may be
   null; on failure (-1) the outputs are 0. The creation date is the birth
   time where the file system records one, else the modification date. */
QOR_API qerr path_getfiledatesandsize(const char *name, int16_t path, uint64_t *creation,
                                      uint64_t *modification, uint64_t *access, uint64_t *size);
QOR_API qerr path_getfilemoddate(const char *name, int16_t path, uint64_t *date);
QOR_API qerr path_getfilecreationdate(const char *name, int16_t path, uint64_t *date);
QOR_API qerr path_getfilesize(const char *name, int16_t path, uint64_t *size);
/* The folder's own modification date. */
QOR_API qerr path_getmoddate(int16_t path, uint64_t *date);
QOR_API qerr path_setfilemoddate(const char *name, int16_t path, uint64_t date);

/* A folder's entries in case-insensitive name order, without ".DS_Store".
   Null for an unknown or positive folder id. */
typedef struct _folder_iterator t_folder_iterator;
/* Flags of path_foldernextfile: report packages as folders; read a
   file's contents when its name does not tell its type. */
enum { PATH_ITER_PACKAGES_AS_FOLDERS = 1, PATH_ITER_SNIFF = 2 };
QOR_API t_folder_iterator *path_openfolder(int16_t path);
/* 1 with the next entry's type and name (PATH_FILENAME_MAX), 0 at the end.
   A folder's type is 'fold', a package's its own type (an external
   object's 'iLaX'); a file's type is what the format table tells from its
   name, else the type kept with it, else 0. */
QOR_API qlong path_foldernextfile(t_folder_iterator *it, uint32_t *type, char *name, qlong flags);
QOR_API void path_closefolder(t_folder_iterator *it);

/* Remembers the file that the next path_createsysfile replaces (a null
   or empty name forgets it). The next creation takes it: a file that did
   not exist yet gets its modification and access dates and its type and
   creator (the creator 'qor2' for the type 'qorb'). */
QOR_API void path_setexistingfile(const char *name, int16_t path);

/* Temporary files. A fresh name in the temporary folder: a unique name,
   '.' and the suffix without its leading dots (PATH_FILENAME_MAX), and
   the folder's id. 0, or -1 without a temporary folder. */
QOR_API qerr path_tempfilename(const char *suffix, char *name, int16_t *path);
/* Copies a file's data (a link's target) into a new temporary file with
   the same suffix and type, deleted at quit. 0, or -1; the temporary
   folder's id is given also on failure. */
QOR_API qerr path_copytotempfile(int16_t path, const char *name, int16_t *temppath, char *tempname);
/* Lists a file (one item of the folder) for deletion at quit. 0, or -1
   for a missing or over-long name. */
QOR_API qerr path_appendtempfile(int16_t path, const char *name);

/* Changing files and folders. A name with a folder id is one item of that
   folder; trees are copied and deleted item by item, symbolic links as
   links; an existing target is never replaced. 0, or -1 or the file error
   (-48 for an existing target). */
/* Renames within the folder. */
QOR_API qerr path_renamefile(const char *name, int16_t path, const char *newname);
/* Copies a file or a folder with its contents; a null or empty new name
   keeps the name. A failed copy leaves no partial target. */
QOR_API qerr path_copyfile(int16_t srcpath, const char *name, int16_t dstpath, const char *newname);
/* Moves and renames; across devices the source is deleted only after the
   whole copy succeeded. */
QOR_API qerr path_movefile(int16_t srcpath, const char *name, int16_t dstpath, const char *newname);
/* Deletes the folder with all its contents. */
QOR_API qerr path_deletefolder(int16_t path, const char *name);
/* The subfolder's id, making the subfolder when missing. */
QOR_API qerr path_createfolder(int16_t path, const char *name, int16_t *newpath);
/* The same, after deleting an existing subfolder of that name. */
QOR_API qerr path_createnewfolder(int16_t path, const char *name, int16_t *newpath);
/* Copies the files of a folder (and, when asked, its subfolders, each
   the same way) into the folder `name` of the destination, and gives that
   folder's id. An existing folder of that name is replaced only once the
   whole copy is made beside it; a failed copy leaves it as it was. A file
   or link of that name, or a destination inside the source or holding
   it, is refused. */
QOR_API qerr path_copyfolder(int16_t srcpath, int16_t dstpath, const char *name, qlong subfolders,
                             int16_t *newpath);
/* The same into the folder `name` as it is (made when missing): items
   already there are kept, the rest copied; a failure removes only what
   this copy made. */
QOR_API qerr path_mergefolder(int16_t srcpath, int16_t dstpath, const char *name, qlong subfolders,
                              int16_t *newpath);

QOR_END_DECLS

#endif
