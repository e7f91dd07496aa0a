/*
** qor/live.h
** The default colours of the Rira host: 42 named colours that objects
** made for devices draw with. Colours are jrgba, four doubles in 0..1.
*/
#ifndef QOR_LIVE_H
#define QOR_LIVE_H

#include "qor/geometry.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* out starts as (0, 0, 0, 0); for an index 0..41 it becomes that host
   colour: the colour the host reported for its name, else the built-in
   default. Answers out (null for a null out). */
QOR_API jrgba *live_default_color_rgba(jrgba *out, qlong index);
/* 42. */
QOR_API qlong live_default_color_count(void);
/* The name of entry 0..41, else the empty symbol. */
QOR_API symbol *live_default_color_symbol(qlong index);
/* The built-in default of entry 0..41 as "r g b a" ("%0.6f" each), else
   the empty text. */
QOR_API const char *live_default_color_rgbastring(qlong index);

QOR_END_DECLS

#endif
