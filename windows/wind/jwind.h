/*
** windows/wind/jwind.h
** Window records: the class "jwind" whose objects stand for the
** application's document windows, with their title, visibility and
** whether they are listed in the window list, the order they stand in
** (the last is the top), and the class methods "iterate" and "closeall".
*/
#pragma once

#include "qor/types.h"
#include "qor/window.h"

struct t_jwind {
    object w_ob;
    symbol *w_title;
    qlong w_visible;
    qlong w_listwindow;
    qlong w_forbidclose; /* the window refuses to close */
    object *w_patcher;   /* the document it shows, or null */
};

extern "C" {

/* The class, registered in "nobox"; once. */
void jwind_initclass();
/* A new window record, on top of the others. */
t_jwind *jwind_new(symbol *title, object *patcher);
/* The windows from the bottom (0) to the top. */
qlong jwind_getcount();
object *jwind_getat(qlong index);
object *jwind_gettopwindow();
/* "Untitled" and the next number. */
symbol *jwind_nextuntitled();
/* The prefix of untitled names: "Untitled". */
const char *jwind_getuntitledprefix();
/* A window came back under an untitled name with this number: later
   untitled names take numbers above it. */
void jwind_setuntitlednum_inuse(qlong number);
/* Calls fn with each window and arg, bottom to top; the walk ends when
   fn answers non-zero. */
void jwind_iterate(qlong (*fn)(object *window, void *arg), void *arg);
/* Asks every window, top first, to close; those that agree go. Non-zero
   when one refused, which ends the round. */
qlong jwind_closeall();

} // extern "C"
