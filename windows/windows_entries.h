/*
** windows/windows_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Menus, temporary windows, process activation and the start-up report. */
void jwind_close_temporaries();
void jwind_notifyprocessactive(qlong active);
void sysabout_post(const char *format, ...);

/* The quit sequence (least form: the run loop ends), and the pointer. */
void wind_quit();
/* Every window's patcher is marked as having no unsaved changes. */
void wind_allclean();
void wind_setcursorvisible(bool visible);
void wind_movecursor(int horizontal, int vertical);

} // extern "C"
