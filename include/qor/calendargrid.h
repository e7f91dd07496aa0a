/*
** qor/calendargrid.h
** The month layout of the Gregorian calendar that month grids draw: on
** which weekday a month begins, and how long it and the month before it
** are.
*/
#ifndef QOR_CALENDARGRID_H
#define QOR_CALENDARGRID_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* For month 1 to 12 of the year: the weekday of its first day (0 Sunday
   to 6 Saturday), the days of the month before it (31 for January) and
   its own days. Any output may be null. QERR_BADARG, outputs untouched,
   for a month out of range. */
QOR_API qerr calendargrid_firstdayofmonth(qlong year, qlong month, qlong *firstweekday, qlong *previousdays,
                                          qlong *days);

QOR_END_DECLS

#endif
