/*
** browser/browser_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* The database, snippets, the browser communicator and typing history. */
void db_init();
void snippet_init();
void unibrowser_communicator_shutdown();
void userhistory_save();

} // extern "C"
