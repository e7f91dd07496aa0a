/*
** qor/legacysyms.h
** Global pointers to frequently used built-in symbols, kept for external
** objects written against the oldest interface. They are set once during
** messaging start-up and never change afterwards.
*/
#ifndef QOR_LEGACYSYMS_H
#define QOR_LEGACYSYMS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

QOR_API extern symbol *ps_int;
QOR_API extern symbol *ps_bang;
QOR_API extern symbol *ps_float;
QOR_API extern symbol *ps_list;
QOR_API extern symbol *ps_set;
QOR_API extern symbol *ps_in1;
QOR_API extern symbol *ps_in2;
QOR_API extern symbol *ps_ft1;
QOR_API extern symbol *ps_ft2;
QOR_API extern symbol *ps_assist;
QOR_API extern symbol *ps_anything;
QOR_API extern symbol *ps_dblclick;
QOR_API extern symbol *ps_click;
QOR_API extern symbol *ps_enable;
QOR_API extern symbol *ps_update;
QOR_API extern symbol *ps_symbol;
QOR_API extern symbol *ps_monitor;
/* The empty symbol, the last record of the built-in table. */
QOR_API extern symbol *ps_;

/* Points the pointers above at their built-in records. */
QOR_API void symbols_init(void);

QOR_END_DECLS

#endif
