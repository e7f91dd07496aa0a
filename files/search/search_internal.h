/*
** files/search/search_internal.h
** What the search-path files share: the lists' nodes and heads, the walk
** over subfolders, and the search-path cache as the lists reach it. The
** lists run on the main thread only and have no lock.
*/
#pragma once

#include "files/paths/path_folder_stamp.h"
#include "files/search/path_cache.h"
#include "qor/class.h"
#include "qor/pathlist.h"
#include "qor/types.h"

#include <cstdint>

/* The search-path cache (files/search/path_cache.h) mirrors the search
   list: the lists add a folder to it as they append one and take it out as
   they remove one; the cache tells the lists of a changed folder through
   its folder-changed callback. */

extern "C" {

/* The cache's folder-changed callback: the folder is scanned again, its
   vanished subfolders leave the list and its new ones join it. */
void path_pathcache_notifyfolderchanged(void *userdata, int16_t path);

} // extern "C"

namespace qor {

/* ---- Lists ------------------------------------------------------------ */

/* The support list: the application bundle's resources folder and its
   subfolders, only in standalone mode. */
t_pathlink **path_supportlist();

/* 1 when the node was appended at the end; 0 when the list holds the
   folder already (its node in *existing; the caller keeps its own node).
   Appending to the search list enters the folder in the cache and, for a
   root node, tells the remote peer. */
qlong pathlink_append(t_pathlink **list, t_pathlink *node, t_pathlink **existing);
/* The walk function of builds: appends the folder (root, parent, recursive
   1); 1 when appended, 0 when present. Walks descend when it answers
   nonzero. */
qlong pathlink_add(t_pathlink **list, int16_t path, int16_t root, int16_t parent);
/* The node of a folder, or null. */
t_pathlink *pathlink_find(t_pathlink *list, int16_t path);
/* The existing folder a path name names (not a file); false otherwise. */
bool path_namedfolder(const char *pathname, int16_t *path);
/* Frees every node (the cache is not told). */
void pathlist_clear(t_pathlink **list);

/* A walk's function: (list, subfolder, root, folder being scanned);
   nonzero to walk the subfolder's own subfolders next. */
typedef qlong (*pathwalk_fn)(t_pathlink **list, int16_t path, int16_t root, int16_t parent);
/* Calls fn for each subfolder of the folder, depth first, in
   case-insensitive name order, skipping the names scans never enter and
   the enabled skip list. Unreadable folders are passed over. A folder
   unchanged since an earlier walk is not read again; `stamp`, when the
   caller has just taken it, is the folder's own. */
void path_eachdo(int16_t path, pathwalk_fn fn, t_pathlink **list, int16_t root,
                 const FolderStamp *stamp = nullptr);
/* path_isroot, kept for the item the folder's stamp names. */
bool path_isroot_stamped(int16_t path, const FolderStamp &stamp);

/* Marks for the re-scan after a change. */
void path_settemp(t_pathlink **list, int16_t path, qlong children, int16_t mark);
qlong path_watch_updatefolder(t_pathlink **list, int16_t path, int16_t root, int16_t parent);

/* Enables the skip list (holding "unibrowser") while the support folder's
   resource folders are built. */
void path_skiplist_enable(bool on);
void path_skiplist_free();

/* ---- Start-up (files/paths/path_init.cpp) ----------------------------- */

/* Builds the application folder into the search list (and, standalone,
   the bundle's resources folder into the search and support lists). */
void path_getapppaths();
/* The support folder and its package-named subfolders, with "unibrowser"
   skipped below them. */
void path_buildresources();
/* Binds the list heads and search functions to their published names. */
void path_publishlists();
/* Registers the "remoteqorpathsync" class (once). */
void remoteqorpathsync_initclass();
/* The application object's search-path messages. */
void path_addsearchmessages(qorclass *c);
/* Forgets the path preference slots and names. */
void path_resetprefs();
/* Whether a slot or the help path name was ever stored. */
bool path_prefs_stored();
/* The path preferences kept between runs, in "qorsearchpaths.json" of the
   preferences folder: read back (and their folders built into the lists)
   by path_initprefs, written by path_saveprefpaths. The file's folder is
   given for tests; 0 is the preferences folder. */
void path_readprefpaths(int16_t folder);
qerr path_writeprefpaths(int16_t folder);
/* The same in memory: the slots and help path name restored from the
   file's text (up to its first zero byte), and the text written for the
   slots stored (the caller frees it; null when it cannot be had). */
enum class PrefPathsRead { whole, malformed, unreadable };
PrefPathsRead path_prefpaths_fromtext(const char *text);
handle path_prefpaths_totext();

/* ---- Remote path sync ------------------------------------------------- */

/* Sessions of the remote server: it opens one for each peer it has
   authenticated (a random token, never 0) and closes it when the peer
   leaves. A "remoteqorpathsync" object is made with the peer object's name
   and its session's token, is refused for a token not open, and acts on
   the peer's word only while that session stays open. */
qlong remotesession_open();
void remotesession_close(qlong session);
bool remotesession_isopen(qlong session);

/* Tells the process's sync instance, when there is one and it is not
   applying the peer's own change, that a root folder was added ("addpath")
   or will be removed ("removepath"). */
void remoteqorpathsync_notify(int16_t path, symbol *selector, qlong recursive);
/* Sends the peer the selector with the folder's full name and the
   recursive flag through the instance's proxy of the peer's object, made
   on first use from the URL this process calls its peer at. Nothing is
   sent while the instance applies the peer's own change, without a URL
   or when the peer's object cannot be reached. */
void remoteqorpathsync_handlenotify(object *instance, int16_t path, symbol *selector, qlong recursive);

} // namespace qor
