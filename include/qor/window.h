/*
** qor/window.h
** The application's document windows seen from outside: their order (the
** last is the top), the active one, whether one fills the screen, and the
** names of untitled documents.
*/
#ifndef QOR_WINDOW_H
#define QOR_WINDOW_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The windows from the bottom (0) to the top; null outside the range. */
QOR_API qlong jwind_getcount(void);
QOR_API object *jwind_getat(qlong index);
QOR_API object *jwind_gettopwindow(void);
/* The window the user works in, or null. */
QOR_API object *jwind_getactive(void);
/* 1 unless a window is zoomed to fill the screen. */
QOR_API qlong jwind_canfullscreen(void);
/* "Untitled" and the next number. */
QOR_API symbol *jwind_nextuntitled(void);
/* Marks the patcher the window shows as having no unsaved changes (its
   "dirty" set to 0); a window showing none, or null, is passed by. The
   form of the function a window walk calls with each window; always 0,
   so a walk goes on. */
QOR_API qlong wind_clean(object *owner, void *arg, object *window);

QOR_END_DECLS

#endif
