/*
** core/core_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* Posting's registration, a start-up step. */
void postinit();

} // extern "C"
