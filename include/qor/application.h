/*
** qor/application.h
** The application object "qor": the no-loadbang-disable flag that the
** "loadbang" object reads while Command and Shift are held, and the
** serial number of event-queue passes.
*/
#ifndef QOR_APPLICATION_H
#define QOR_APPLICATION_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Stores the flag and answers its address. */
QOR_API char *noloadbangdisable_set(char value);
QOR_API char noloadbangdisable_get(void);

/* Counts main-queue and redraw-queue passes. */
QOR_API qlong serialno(void);

QOR_END_DECLS

#endif
