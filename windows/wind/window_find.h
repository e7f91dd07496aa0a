/*
** windows/wind/window_find.h
** The open top-level window of a file, for the loader's reuse of windows.
*/
#pragma once

#include "qor/types.h"

/* The patcher of the first window (bottom to top) whose document's file
   path is the file's full path (for a real folder, negative path id) or,
   for any other path, its plain name; null when none shows it. */
object *jwind_findtoplevelwindow(const char *name, int16_t path);
