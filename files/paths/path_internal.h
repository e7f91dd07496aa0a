/*
** files/paths/path_internal.h
** Path ids resolved to platform path names, for the file layer's own
** files.
*/
#pragma once

#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/path.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace qor {

/* The platform path name of a name inside a folder (the folder itself for
   an empty name). With folder 0 a name starting with "/" stands alone;
   with any other folder a name holding '/', "." or ".." is refused.
   False for an unknown path id or a refused name. */
bool path_resolve(int16_t path, const char *name, std::string &out);

/* The native path of an item given by the other platform's file
   reference; there are none here (see path_fromfsref), so -1 with an
   empty destination. */
qerr FSRefMakePathFormC(const t_fsref *ref, char *dest, qlong size);

/* fullpath relative to the folder base, with "../" steps ("./media/x.wav",
   "../proj2/x.wav", "." for the folder itself) into out (PATH_CHARS_MAX).
   0; -1 with out empty when the folder has no name or a name cannot be
   read, and -1 with out holding fullpath unchanged when the two lie on
   different volumes. */
qerr path_torelativepath(int16_t base, const char *fullpath, char *out);
/* The folder and file name that `relative` names from the folder base:
   "." is the base, ".." its parent, each "../" one folder up. With
   makefolders, the folders of the rest are made when the parse fails.
   0, else the error of the last parse. */
qerr path_fromrelativepath(int16_t base, const char *relative, char *filename, int16_t *path,
                           qlong makefolders);
/* 1 for a name to be resolved against a folder, 0 for an empty or full one. */
qlong path_isrelativepath(const char *text);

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
/* The temporary folder's name for a bundle identifier: "temp64-" and the
   identifier's last part, cut to 19 characters when longer than 20. */
std::string path_tempfoldername(const char *identifier);
/* The support folder's own name; "resources" when it cannot be read. */
std::string path_supportname();

/* Steps of start-up: the boot volume's name; the application file; the
   application folder's id, with the support folder forgotten; the support
   folder found again. */
void path_getboot();
void path_readappfile();
void path_initknownfolders();
void path_findsupport();
/* Empties the default list (for a boot that starts over). */
void path_cleardefault();
/* Whether a standalone collective named after the application exists. */
bool path_standalone();

/* The application object's "sendapppath" and "pathtest", and their
   registration with its class. */
void path_sendapppath(object *receiver, symbol *name);
void path_test(object *receiver, symbol *name);
void path_addappmessages(qorclass *c);

/* preferences_path with the number of the installation's list of names. */
qerr preferences_dopath(const char *name, qlong create, int16_t *path, qlong resource);

/* The type and the creator kept with a file (its native name), or 0. */
uint32_t path_typeattribute(const std::string &native);
uint32_t path_creatorattribute(const std::string &native);
/* Seconds since 1904 of seconds since 1970; 0 before 1904. */
uint64_t path_date(int64_t seconds);
/* The date a file was made, where the file system records it (following
   a link or not), else the modification date given. */
uint64_t path_creationdate(const std::string &native, bool follow, int64_t modified);
/* A name with a bundle suffix: one the format table registers for a
   bundle type, or before the table is built ".wqo", ".component", ".app". */
bool path_ispackagename(const char *name);

/* Items of a tree, by native name, never following a symbolic link (a
   link is copied or deleted as the link). The names of a folder without
   "." and ".."; deleting an item with all it holds; copying an item to a
   name that must not exist yet (a failure leaves what was made so far:
   the caller removes it); copying a file's data to a new file of the mode
   (a link given as the source is refused). False when a step fails. */
bool path_folderentries(const std::string &folder, std::vector<std::string> &out);
bool path_deletetree(const std::string &name);
bool path_copytree(const std::string &from, const std::string &to);
bool path_copydata(const std::string &from, const std::string &to, mode_t mode);

/* path_copyfolder (merge false) and path_mergefolder (merge true), leaving
   out at every level the entries named by the string objects of
   `exclusions` (exact names; null leaves out nothing). */
qerr path_do_copyfolder(int16_t srcpath, int16_t dstpath, const char *name, bool subfolders,
                        int16_t *newpath, bool merge, atomarray *exclusions);
/* The name as it is handed to the file system, in composed form (NFC);
   `folder` (ending in '/', or empty for a full name) is where it lives.
   An item already stored under the given, decomposed spelling keeps it
   while no composed twin exists. */
std::string path_composed(const std::string &folder, const std::string &name);

/* Opens a file by native name for reading and writing, made when missing
   and emptied when not. A file it makes takes over the remembered
   existing file's dates and type (path_setexistingfile), which any
   creation forgets. The descriptor, or -1 with errno set; *made says whether
   this call made the file. */
int path_createnative(const std::string &native, bool *made = nullptr);

/* '/', ':' or backslash. */
bool path_isseparator(char c);
/* The separator a path style writes. */
char path_styleseparator(qlong style);

} // namespace qor
