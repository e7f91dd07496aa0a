/*
** platform/processes/external_library.h
** External objects as this platform keeps them: a ".wqo" folder holding
** Contents/Linux/<name>.so, or a single shared object; the validity test
** that stands in for code signatures and the quarantine mark; and the
** dynamic loader that opens them and never closes them.
*/
#pragma once

#include <string>

namespace qor::platform {

/* True when the native path names a folder (links followed). */
bool is_folder(const std::string &native);

/* The shared object to load for an external given by its native path:
   the executable inside a ".wqo" folder, or the file itself. Empty when
   a folder holds none. */
std::string external_executable(const std::string &native);

/* The information dictionary of a ".wqo" folder: Contents/Info.plist when
   present (plist true), else Contents/Info.json; empty when neither. */
std::string external_infofile(const std::string &native, bool &plist);

/* Why an external may not be loaded. */
enum class ExternalRefusal {
    none,
    missing,     /* the file (or the folder's executable) is not there */
    not_regular, /* the executable is not a regular file */
    owner,       /* owned by someone other than the user or root */
    writable,    /* writable by the group or by others */
    quarantined  /* it carries a download mark */
};

/* Checks the executable, and the folder of a bundle, for ownership and
   modes, then the download mark on what was named. */
ExternalRefusal external_check(const std::string &native);

/* The ownership and mode rules for one item: the file itself, or one of
   the folders it lies in (want_regular false). */
ExternalRefusal external_check_item(const std::string &native, bool want_regular);

/* A few words naming the refusal, for a line that reports it. */
const char *external_refusal_text(ExternalRefusal refusal);

/* True when the item carries a download mark: the extended attribute a
   browser puts on what it downloaded, or this program's own mark. */
bool external_quarantined(const std::string &native);

/* Loads the shared object with every symbol bound now and kept local to
   it. Null on failure, with the loader's reason. A loaded object is never
   unloaded: classes it installed keep pointing into it. */
void *library_open(const std::string &file, std::string &why);

/* The address of a function the object defines itself; null when none. */
void *library_function(void *library, const char *name);

} // namespace qor::platform
