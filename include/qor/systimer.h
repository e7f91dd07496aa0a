/*
** qor/systimer.h
** The timer layer: the scheduler's monotonic millisecond clock and the
** real-time thread that wakes the global scheduler when its first clock
** is due, polling it itself in overdrive or asking the main thread.
*/
#ifndef QOR_SYSTIMER_H
#define QOR_SYSTIMER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The time at which the timer thread last found work, ms. */
QOR_API extern double g_timer_current_time;
/* The polling-interval setting, ms; at least g_timer_minincrement. */
QOR_API extern double g_timer_increment;
QOR_API extern double g_timer_minincrement;

/* Installs the timer layer as the scheduler's clock and timer thread;
   early start-up, before the global scheduler exists. */
QOR_API void systimer_init(void);

QOR_API double systimer_gettime(void);
QOR_API void systimer_settime(double ms);
QOR_API void systimer_start(void);
QOR_API void systimer_stop(void);
QOR_API void systimer_signal(void);
QOR_API void systimer_pollaction(void);
QOR_API void systimer_takeaction(void);
QOR_API void systimer_notifystartiovector(void);
QOR_API void systimer_dosynctakeovertime(double tolerance);
QOR_API void systimer_setinterval(double ms);
QOR_API qlong isr_set(qlong on);
QOR_API qlong inisr_set(qlong on);

/* The platform part. */
QOR_API void mactimer_init(void);
QOR_API double mactimer_gettime(void);
QOR_API void mactimer_settime(double ms);
QOR_API void mactimer_start(void);
QOR_API void mactimer_stop(void);
QOR_API void mactimer_signal(void);
/* 0 when the calling thread now runs in the real-time class. */
QOR_API qerr move_pthread_to_realtime_scheduling_class(void);

QOR_END_DECLS

#endif
