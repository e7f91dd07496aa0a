/*
** runtime/system/calendar_grid.cpp
** Month grids by plain date arithmetic: no time zone and no locale, so
** the answer is the same on every machine.
*/
#include "runtime/system/calendar_grid.h"

namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Sakamoto's rule: the weekday of a Gregorian date, 0 for Sunday.
int weekday(int year, int month, int day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        year -= 1;
    const int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    return w < 0 ? w + 7 : w;
}

} // namespace

bool calendargrid_firstdayofmonth(int year, int month, int *firstweekday, int *days) {
    if (month < 1 || month > 12)
        return false;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (firstweekday)
        *firstweekday = weekday(year, month, 1);
    if (days)
        *days = lengths[month - 1] + (month == 2 && leap(year) ? 1 : 0);
    return true;
}
