/*
** qor/multitouch.h
** The record a multitouch box class gets with "mt_mousedown",
** "mt_mousedrag", "mt_mouseup", "mt_mouseenter", "mt_mousemove" and
** "mt_mouseleave", called as (box, view, t_multitouch_event *). Every
** finger, pen or mouse is its own source; a class sees each of them.
**
** Compiled objects read the fields at fixed offsets, so the layout is
** part of the interface: natural alignment, checked below.
*/
#ifndef QOR_MULTITOUCH_H
#define QOR_MULTITOUCH_H

#include "qor/types.h"

#include <stddef.h>
#include <stdint.h>

QOR_BEGIN_DECLS

/* The kind of input source. */
enum {
    MULTITOUCH_SOURCE_MOUSE = 1,
    MULTITOUCH_SOURCE_TOUCH = 2,
    MULTITOUCH_SOURCE_PEN = 3 /* any other kind */
};

typedef struct _multitouch_event {
    int32_t source_kind;   /* MULTITOUCH_SOURCE_... */
    int64_t source_index;  /* which finger, pen or mouse */
    double x;              /* canvas units from the box's top-left corner */
    double y;
    int32_t modifiers;     /* the modifier bits of mouse messages */
    double pressure;       /* the toolkit's values, as it reports them */
    double orientation;
    double rotation;
    double tilt_x;
    double tilt_y;
} t_multitouch_event;

#ifdef __cplusplus
#define QOR_MULTITOUCH_ASSERT(c, m) static_assert(c, m)
#else
#define QOR_MULTITOUCH_ASSERT(c, m) _Static_assert(c, m)
#endif
QOR_MULTITOUCH_ASSERT(offsetof(t_multitouch_event, source_kind) == 0, "source kind first");
QOR_MULTITOUCH_ASSERT(offsetof(t_multitouch_event, source_index) == 8, "index at 8");
QOR_MULTITOUCH_ASSERT(offsetof(t_multitouch_event, x) == 16, "x at 16");
QOR_MULTITOUCH_ASSERT(offsetof(t_multitouch_event, y) == 24, "y at 24");
QOR_MULTITOUCH_ASSERT(offsetof(t_multitouch_event, modifiers) == 32, "modifiers at 32");
QOR_MULTITOUCH_ASSERT(offsetof(t_multitouch_event, pressure) == 40, "pressure at 40");
QOR_MULTITOUCH_ASSERT(offsetof(t_multitouch_event, tilt_y) == 72, "tilt y at 72");
QOR_MULTITOUCH_ASSERT(sizeof(t_multitouch_event) == 80, "80 bytes in all");
#undef QOR_MULTITOUCH_ASSERT

QOR_END_DECLS

#endif
