/*
** patcherview/patcherview_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* The patcher views' release of the UI library at shut-down. */
void patcherview_uninitjuce();

} // extern "C"
