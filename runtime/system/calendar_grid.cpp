/*
** runtime/system/calendar_grid.cpp
** Month layouts by plain date arithmetic: no time zone and no locale, so
** the answer is the same on every machine.
*/
#include "qor/calendargrid.h"

namespace {

bool leap(qlong year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

qlong length(qlong year, qlong month) {
    static const qlong lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

// Sakamoto's rule: the weekday of a Gregorian date, 0 for Sunday.
qlong weekday(qlong year, qlong month, qlong day) {
    static const qlong offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        year -= 1;
    const qlong w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    return w < 0 ? w + 7 : w;
}

} // namespace

qerr calendargrid_firstdayofmonth(qlong year, qlong month, qlong *firstweekday, qlong *previousdays, qlong *days) {
    if (month < 1 || month > 12)
        return QERR_BADARG;
    if (firstweekday)
        *firstweekday = weekday(year, month, 1);
    if (previousdays)
        *previousdays = month == 1 ? 31 : length(year, month - 1);
    if (days)
        *days = length(year, month);
    return QERR_NONE;
}
