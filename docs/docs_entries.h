/*
** docs/docs_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include <cstdint>

extern "C" {

/* Kept by the clue window: show it at start-up. */
extern uint8_t g_clue_startupwind;

/* The folder's classes in their order: the text editor, which sets up
   the code box. */
void docs_initclasses();

} // extern "C"
