/*
** patcher/patcher_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* Registers the patcher interface classes: the patcher symbol table, then
   "jpatcher", its class factories and file watchers. */
void jpatcher_api_init();
/* Object prototypes. */
void prototype_init5();

} // extern "C"
