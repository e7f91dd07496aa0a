/*
** runtime/system/systime_internal.h
** The calendar rules behind system time and date display, apart from the
** clock, so that they can be checked against a fixed "now".
*/
#pragma once

#include "qor/systime.h"

#include <ctime>

namespace qor {

/* Sixtieths of a second in a millisecond count, truncated. */
uint32_t systime_ticks_from_ms(uint32_t ms);

bool datetime_isleapyear(uint32_t year);
uint32_t datetime_daysinmonth(uint32_t year, uint32_t month);

/* The record as a broken-down time (daylight saving left to the zone),
   and back with a millisecond. */
std::tm datetime_to_tm(const datetime &d);
datetime datetime_from_tm(const std::tm &t, uint32_t millisecond);

/* 1 when the local record falls on today, -1 on the day before, else 0. */
qlong sysdateformat_relative_to(const datetime &local, const datetime &today);

/* sysdateformat_formatdatetime with "today" given. */
void sysdateformat_format_at(const datetime &d, qlong flags, const datetime &today, char *buffer,
                             qlong size);

} // namespace qor
