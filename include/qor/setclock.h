/*
** qor/setclock.h
** Set-clocks: named time bases other than the scheduler, made by
** "setclock" boxes. A clock scheduled against one fires when the
** set-clock's own time reaches it. Everywhere a set-clock is asked for,
** null (or anything that is not a set-clock) means the calling thread's
** scheduler. Set-clocks are used from the thread that runs their
** scheduler.
*/
#ifndef QOR_SETCLOCK_H
#define QOR_SETCLOCK_H

#include "qor/clock.h"

QOR_BEGIN_DECLS

typedef struct setclock setclock;

/* Unsets the clock when set and files it at ms past the set-clock's time,
   after every clock due at or before then. */
QOR_API void setclock_delay(setclock *s, qorclock *c, qlong ms);
QOR_API void setclock_fdelay(setclock *s, qorclock *c, double ms);
QOR_API void setclock_unset(setclock *s, qorclock *c);
/* The set-clock's time: its own in "pass", "add" and "mul", the external
   time in "ext" and "smpte", else the scheduler's. */
QOR_API double setclock_fgettime(setclock *s);
QOR_API void setclock_getftime(setclock *s, double *time);
QOR_API qlong setclock_gettime(setclock *s);

QOR_END_DECLS

#endif
