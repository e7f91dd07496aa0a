/*
** files/files_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Start-up and shut-down steps of files, search paths, preferences,
   translation and the drop loader. */
void charset_init();
void jsonreader_initclass();
void jsonwriter_initclass();
void fileformat_init();
void fileformat_shutdown();
void path_init();
void translation_init();
void preferences_preload();
void path_getappfileref();
void path_initprefs();
void translation_initpaths();
void simpleprefs_init();
void qorpcre_init();
void fileutils_init();
void fileutils_saveprefs();
void preferences_startup();
void preferences_shutdown();
void syscrypto_init();
void onecopy_init();
void path_buildcache();
void path_saveprefpaths();
void recent_save();
void path_deletetempfiles();
void translation_getpreferredlanguage(char **code, char **name);
qlong startupfile(const char *name, short path, uint32_t type);
qlong dropload(const char *name, short path);
void dropload_markready();

/* The preference attributes of the application object, and their
   default values written into it. */
void preferences_qorclass(struct qorclass *c);
void preferences_defaults();

/* Writes the simple preferences now (its queue element's function). */
void simpleprefs_watcher_qfn(void *owner);

/* The file-kind class, made on first use by the format table. */
void filekind_initclass();

/* The file object, made by the object system's boot, as are the XML
   tree classes (xmltree_init: qor/xmltree.h). */
void obfile_init();

} // extern "C"
