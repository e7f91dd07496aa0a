/*
** qor/colors.h
** The interface's colours seen from outside: the sixteen numbered box
** colours of the older colour model, and the named interface colours of
** the current theme.
*/
#ifndef QOR_COLORS_H
#define QOR_COLORS_H

#include "qor/geometry.h"

#include <stdint.h>

QOR_BEGIN_DECLS

/* A box colour: red, green, blue; 0xFFFF is full intensity. */
struct _boxcolor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
typedef struct _boxcolor t_boxcolor;

/* Copies box colour `slot` 0..15; posts a developer line each time. Any
   other slot leaves `color` untouched and posts an error. `x` is not used. */
QOR_API void box_getcolor(void *x, qlong slot, t_boxcolor *color);
/* Copies entry `index` 0..47 of the fixed 48-colour legacy palette; any
   other index leaves `color` untouched and posts an error. `x` is not used. */
QOR_API void palette_getcolor(void *x, qlong index, t_boxcolor *color);
/* The first slot 0..15 whose three channels all equal the colour's, or -1. */
QOR_API qlong boxcolor_rgb2index(const t_boxcolor *color);

/* The named interface colour: -1 when the name is unknown, else 0. `on`
   gets its colour when not null; `off` its second colour when not null and
   the colour has one, else `off` is left as the caller filled it. */
QOR_API qerr jcolor_getcolor(symbol *id, jrgba *on, jrgba *off);

/* Binds the colour attribute `attrname` of `owner` to the named colour:
   set to its on colour now and at every later change (from the first time
   the colour exists, for a name not known yet). Linking a pair again
   changes nothing. The result of setting the attribute; 0 when the name is
   not known yet. Main thread only. */
QOR_API qerr jcolor_linkcolor(void *owner, symbol *id, symbol *attrname);

QOR_END_DECLS

#endif
