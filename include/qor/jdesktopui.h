/*
** qor/jdesktopui.h
** Desktop overlay windows: borderless, transparent top-level windows that
** an object owns and paints itself through the drawing interface. The
** owner hears the window's pointer events as direct messages ("mousemove",
** "mouseenter", "mouseleave", "mousedown", "mousedrag", "mouseup",
** "mousedoubleclick": owner, window, t_pt point, long modifiers;
** "mousewheel": the same and the wheel's x and y deltas as doubles), paints
** it in "paint" (owner, window) and shapes it with "hittest" (owner,
** window, long x, long y: non-zero where the point belongs to the window,
** so that clicks elsewhere reach the windows underneath).
**
** A window starts hidden at full opacity and can fade in and out. It
** follows its owner: when the owner is freed first, the window destroys
** itself, and the handle then names no window (every call ignores it).
** Main thread only.
*/
#ifndef QOR_JDESKTOPUI_H
#define QOR_JDESKTOPUI_H

#include "qor/jgraphics.h"

QOR_BEGIN_DECLS

/* The handle of an overlay window. */
typedef struct _jdesktopui t_jdesktopui;

/* Creation flags, a 32-bit word kept with the window; none changes its
   behaviour yet. */
typedef enum _jdesktopui_flags {
    JDESKTOPUI_FLAGS_NONE = 0
} t_jdesktopui_flags;

/* A window for the owner at the rect (screen coordinates, each field
   rounded to the nearest integer), hidden; null without an owner. */
QOR_API t_jdesktopui *jdesktopui_new(object *owner, t_jdesktopui_flags flags, qrect rect);
QOR_API void jdesktopui_destroy(t_jdesktopui *x);
/* With a non-zero fade time the window fades in or out; a fade-in goes on
   from the opacity reached, a fade-out always runs its full time. */
QOR_API void jdesktopui_setvisible(t_jdesktopui *x, qlong visible);
QOR_API void jdesktopui_setalwaysontop(t_jdesktopui *x, qlong alwaysontop);
QOR_API void jdesktopui_setrect(t_jdesktopui *x, qrect rect);
/* Zeroes *rect, then fills it with the window's bounds. */
QOR_API void jdesktopui_getrect(t_jdesktopui *x, qrect *rect);
QOR_API void jdesktopui_setposition(t_jdesktopui *x, double left, double top);
/* Milliseconds; 0 shows or hides at once. */
QOR_API void jdesktopui_setfadetimes(t_jdesktopui *x, int fade_in_ms, int fade_out_ms);
/* The context of the paint in progress: valid only inside the owner's
   "paint", null elsewhere. */
QOR_API t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *x);
QOR_API void jdesktopui_redraw(t_jdesktopui *x);
/* rect in the window's own coordinates. */
QOR_API void jdesktopui_redrawrect(t_jdesktopui *x, qrect rect);

QOR_END_DECLS

#endif
