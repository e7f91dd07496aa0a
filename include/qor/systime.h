/*
** qor/systime.h
** System time: wall-clock seconds since 1 January 1904, the calendar
** record, the millisecond and tick counters, and dates shown to users
** ("Today 3:45 PM").
*/
#ifndef QOR_SYSTIME_H
#define QOR_SYSTIME_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* A calendar date and time. */
typedef struct _datetime {
    uint32_t year;
    uint32_t month; /* 1 to 12 */
    uint32_t day;   /* 1 to 31 */
    uint32_t hour;  /* 0 to 23 */
    uint32_t minute;
    uint32_t second;
    uint32_t millisecond;
} datetime;

/* Seconds from 1904-01-01 to 1970-01-01. */
#define SYSTIME_EPOCH_1904 2082844800LL

/* Flag of sysdateformat_formatdatetime: "Today " or "Yesterday " and the
   time alone for those days. */
#define SYSDATEFORMAT_RELATIVE 0x10

/* How many seconds local time is behind UTC, measured on the winter date
   31 December 2011: daylight saving never enters. */
QOR_API qlong systime_seconds_behind_utc(void);
/* Now, as seconds since 1904 at the local winter offset. */
QOR_API uint64_t systime_seconds(void);
/* The inverse pair of systime_seconds: a seconds count to the local date
   and time (daylight saving applied), and back. */
QOR_API void systime_secondstodate(uint64_t seconds, datetime *d);
QOR_API uint64_t systime_datetoseconds(const datetime *d);
/* The current local date and time. */
QOR_API void systime_datetime(datetime *d);
/* Now, in milliseconds since 1970 (UTC). */
QOR_API qlong systime_datetime_milliseconds(void);
/* Milliseconds since the system started; 32 bits, wraps. */
QOR_API uint32_t systime_ms(void);
/* Sixtieths of a second on the same counter. */
QOR_API uint32_t systime_ticks(void);
/* Milliseconds since 1970 to the local calendar and back. */
QOR_API void systime_jucetime_to_datetime(qlong time, datetime *d);
QOR_API qlong systime_datetime_to_jucetime(const datetime *d);

/* Dates for users */

/* Reads "year-month-day hour:minute:second"; fields the text leaves out
   become 0, the millisecond always. Answers the number of fields read. */
QOR_API qlong sysdateformat_strftimetodatetime(const char *text, datetime *d);
/* The record as text in the current locale, at most size bytes with the
   terminator; spare is not used. */
QOR_API void sysdateformat_formatdatetime(const datetime *d, qlong flags, qlong spare, char *buffer,
                                          qlong size);
/* 1 when the record, taken as UTC, falls on today's local date, -1 on
   yesterday's, else 0. */
QOR_API qlong sysdateformat_relative(const datetime *d);
/* UTC to the local time zone, in place; the millisecond becomes 0. */
QOR_API void sysdateformat_adjustfortimezone(datetime *d);
/* The user's first day of the week: 1 Sunday, 2 Monday, ... 7 Saturday. */
QOR_API qlong sysdateformat_getfirstweekday(void);

QOR_END_DECLS

#endif
