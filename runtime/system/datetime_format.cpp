/*
** runtime/system/datetime_format.cpp
** Dates as users read them: reading "2020-2-29 23:59:58", writing a
** record in the current locale, "Today " and "Yesterday " in place of the
** date, the move from UTC to the local zone, and the first weekday.
*/
#include "core/utilities/c_edge.h"
#include "qor/systime.h"

#include "qor/post.h"
#include "runtime/system/systime_internal.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <string>

namespace {

bool same_day(const datetime &a, const datetime &b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::string strftime_text(const char *format, const std::tm &t) {
    char text[256];
    const size_t n = std::strftime(text, sizeof text, format, &t);
    return std::string(text, n);
}

// The locale's short time: hours and minutes, on a 12-hour clock where the
// locale names the halves of the day.
std::string short_time(const std::tm &t) {
    const char *am = nl_langinfo(AM_STR);
    return strftime_text(am && am[0] ? "%-I:%M %p" : "%H:%M", t);
}

// The medium date: abbreviated month, day and year.
std::string medium_date(const std::tm &t) { return strftime_text("%b %-d, %Y", t); }

void copy_out(const std::string &text, char *buffer, qlong size) {
    if (!buffer || size <= 0)
        return;
    size_t n =
        text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
    // Never end inside a character.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Reads "%d-%d-%d %d:%d:%d" as scanf would, stopping at the first field
// or separator that does not match; numbers too large for an int are held
// at its ends. The count of fields read.
qlong read_fields(const char *p, int fields[6]) {
    static const char separators[] = " -- ::"; // the one before each field
    qlong read = 0;
    for (int i = 0; i < 6; i++) {
        if (i > 0) {
            const char sep = separators[i];
            if (sep == ' ') {
                while (std::isspace(static_cast<unsigned char>(*p)))
                    p++;
            } else if (*p++ != sep) {
                break;
            }
        }
        while (std::isspace(static_cast<unsigned char>(*p)))
            p++;
        char *end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        fields[i] = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
        read++;
        p = end;
    }
    return read;
}

datetime local_today() {
    datetime today;
    systime_datetime(&today);
    return today;
}

} // namespace

namespace qor {

bool datetime_isleapyear(uint32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint32_t datetime_daysinmonth(uint32_t year, uint32_t month) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return datetime_isleapyear(year) ? 29 : 28;
    default:
        return 31;
    }
}

qlong sysdateformat_relative_to(const datetime &d, const datetime &today) {
    if (same_day(d, today))
        return 1;
    if (d.year == today.year && d.month == today.month)
        return today.day == d.day + 1 ? -1 : 0;
    if (d.year == today.year && today.month == d.month + 1 && today.day == 1)
        return d.day == datetime_daysinmonth(d.year, d.month) ? -1 : 0;
    if (today.year == d.year + 1 && today.month == 1 && today.day == 1 && d.month == 12 &&
        d.day == 31)
        return -1;
    return 0;
}

void sysdateformat_format_at(const datetime &d, qlong flags, const datetime &today, char *buffer,
                             qlong size) {
    qlong relative = 0;
    if (flags & SYSDATEFORMAT_RELATIVE) {
        datetime local = d;
        sysdateformat_adjustfortimezone(&local);
        relative = sysdateformat_relative_to(local, today);
    }
    std::tm t = datetime_to_tm(d);
    // Normalises the fields and finds the weekday, as the zone sees them.
    std::mktime(&t);
    std::string text;
    if (relative == 1)
        text = "Today " + short_time(t);
    else if (relative == -1)
        text = "Yesterday " + short_time(t);
    else
        text = medium_date(t) + ", " + short_time(t);
    copy_out(text, buffer, size);
}

} // namespace qor

extern "C" {

qlong sysdateformat_strftimetodatetime(const char *text, datetime *d) {
    if (!text || !d) {
        error("sysdateformat_strftimetodatetime: %s", text ? "no date record" : "no text");
        return 0;
    }
    int fields[6] = {0, 0, 0, 0, 0, 0};
    const qlong read = read_fields(text, fields);
    d->year = static_cast<uint32_t>(fields[0]);
    d->month = static_cast<uint32_t>(fields[1]);
    d->day = static_cast<uint32_t>(fields[2]);
    d->hour = static_cast<uint32_t>(fields[3]);
    d->minute = static_cast<uint32_t>(fields[4]);
    d->second = static_cast<uint32_t>(fields[5]);
    d->millisecond = 0;
    return read;
}

void sysdateformat_formatdatetime(const datetime *d, qlong flags, qlong, char *buffer, qlong size) {
    if (!d || !buffer || size <= 0) {
        error("sysdateformat_formatdatetime: %s", d ? "no buffer" : "no date record");
        return;
    }
    // Without room to format it the text is empty.
    buffer[0] = 0;
    qor::edge([&] { qor::sysdateformat_format_at(*d, flags, local_today(), buffer, size); });
}

qlong sysdateformat_relative(const datetime *d) {
    if (!d) {
        error("sysdateformat_relative: no date record");
        return 0;
    }
    datetime local = *d;
    sysdateformat_adjustfortimezone(&local);
    return qor::sysdateformat_relative_to(local, local_today());
}

void sysdateformat_adjustfortimezone(datetime *d) {
    if (!d) {
        error("sysdateformat_adjustfortimezone: no date record");
        return;
    }
    std::tm asutc = qor::datetime_to_tm(*d);
    asutc.tm_isdst = 0;
    const std::time_t instant = timegm(&asutc);
    std::tm local{};
    localtime_r(&instant, &local);
    // The fraction of the second is dropped, not rounded.
    *d = qor::datetime_from_tm(local, 0);
}

qlong sysdateformat_getfirstweekday(void) {
    // The locale counts its first weekday from a reference date of its own
    // (a Sunday in most locales), 1 being that date's weekday.
    const unsigned reference =
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(nl_langinfo(_NL_TIME_WEEK_1STDAY)));
    const int first = nl_langinfo(_NL_TIME_FIRST_WEEKDAY)[0];
    std::tm t{};
    t.tm_year = static_cast<int>(reference / 10000) - 1900;
    t.tm_mon = static_cast<int>(reference / 100 % 100) - 1;
    t.tm_mday = static_cast<int>(reference % 100);
    t.tm_hour = 12;
    if (timegm(&t) == static_cast<std::time_t>(-1) || first < 1 || first > 7)
        return 1;
    return (t.tm_wday + first - 1) % 7 + 1;
}

} // extern "C"
