/*
** files/loading/loading_internal.h
** What the files of the loading topic share: the class-file types the name
** table strips, the application messages they serve, the failure cache of
** external loads, and the reading of an external's information dictionary.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <map>
#include <string>
#include <unordered_map>

namespace qor {

/* The "objectfile" and help-category messages of the application object. */
void nametab_addappmessages(qorclass *c);

/* The dialog messages of the application object. */
void dialog_addappmessages(qorclass *c);
/* "setdialogpath" (key, full path name): the folder remembered under the
   key's first four characters (padded with blanks), to be saved; a path
   name that no longer resolves is dropped. */
void fileutils_setdialogpath(object *x, symbol *key, symbol *pathname);
/* Whether a remembered folder's key is the one looked for. */
bool fileutils_findpathkey(uint32_t entrykey, uint32_t key);

/* The external-object messages of the application object. */
void external_addappmessages(qorclass *c);

/* What an external's information dictionary says: its top-level string
   values and the entries of its "Q52ObjectProperties" dictionary. */
struct ExternalInfo {
    std::map<std::string, std::string> keys;
    std::map<std::string, std::string> properties;
};

/* Reads Contents/Info.plist (XML) or Contents/Info.json of a ".wqo" folder
   given by its native path; false when it has none or it cannot be read. */
bool external_readinfo(const std::string &native, ExternalInfo &info);
/* The same from the texts themselves. */
bool external_parseplist(const char *text, size_t length, ExternalInfo &info);
bool external_parseinfojson(const char *text, ExternalInfo &info);

/* Loads an external file under the class name the object-name table
   gives for it (its own name without the suffix when none): 1 when
   loaded. Start-up folders and dropped files load externals this way. */
qlong external_loadfile(const char *name, int16_t path);

/* Fills the table with the class properties (key symbol to value symbol)
   of an external given by file name and folder (0: found along the
   search path as an external): 0, or -1 when the file cannot be found or
   holds no information dictionary. */
qerr classfilename_readproperties(const char *name, int16_t path,
                                  std::unordered_map<symbol *, symbol *> &table);

/* The patcher in which to show a message: that of the application's
   active window when it is a patcher shown in a visible view, else the
   console window's (shown first); null when there is neither. */
object *jpatcher_frontmost_or_qorwindow();

/* The native path of a file in a folder; empty when it has none. */
std::string loading_nativepath(const char *name, int16_t path);

/* The program's own version for the factory check. */
struct Version3 {
    long major, minor, bugfix;
};
Version3 application_version();
/* Overrides the version the check compares with (tests); null restores it. */
void external_setapplicationversion(const Version3 *version);
/* Compares part by part: -1, 0 or 1. */
int version_compare(const Version3 &a, const Version3 &b);
/* "%d.%d.%d" with missing parts 0. */
Version3 version_parse(const char *text);

} // namespace qor
