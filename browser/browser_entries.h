/*
** browser/browser_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* The database, snippets and the browser communicator. */
void db_init();
void snippet_init();
void unibrowser_communicator_shutdown();

/* The result views and their stand-in controller. */
void results_initclass(void);
void objectsearch_initclass(void);
/* The photo grid box and its tile cache, which a quit task deletes. */
void photogrid2_initclass(void);
void photogrid2_shutdown(void);

} // extern "C"
