/*
** runtime/system/systime.cpp
** System time: seconds since 1904 at the local winter offset, calendar
** records in the local zone, and the millisecond and tick counters.
**
** The seconds count deliberately ignores daylight saving: it is UTC
** shifted by the offset of a fixed winter date. The conversions to and
** from records undo exactly that shift, so a record made from a count
** shows the true local time in summer as in winter.
*/
#include "qor/systime.h"

#include "qor/post.h"
#include "runtime/system/systime_internal.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace {

qlong utc_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qlong>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Local date and time of an instant in ms since 1970.
datetime local_datetime(qlong ms) {
    qlong seconds = ms / 1000, millisecond = ms % 1000;
    if (millisecond < 0) {
        millisecond += 1000;
        seconds--;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&t, &parts);
    return qor::datetime_from_tm(parts, static_cast<uint32_t>(millisecond));
}

// The record read as local wall time, in seconds since 1970.
qlong local_seconds(const datetime &d) {
    std::tm parts = qor::datetime_to_tm(d);
    return static_cast<qlong>(std::mktime(&parts));
}

} // namespace

namespace qor {

uint32_t systime_ticks_from_ms(uint32_t ms) {
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) * 6 / 100);
}

std::tm datetime_to_tm(const datetime &d) {
    // Fields out of int range (a garbage record) are held at its ends.
    auto field = [](uint32_t value, int64_t offset) {
        const int64_t v = static_cast<int64_t>(value) - offset;
        return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    };
    std::tm t{};
    t.tm_year = field(d.year, 1900);
    t.tm_mon = field(d.month, 1);
    t.tm_mday = field(d.day, 0);
    t.tm_hour = field(d.hour, 0);
    t.tm_min = field(d.minute, 0);
    t.tm_sec = field(d.second, 0);
    t.tm_isdst = -1;
    return t;
}

datetime datetime_from_tm(const std::tm &t, uint32_t millisecond) {
    datetime d;
    d.year = static_cast<uint32_t>(t.tm_year + 1900);
    d.month = static_cast<uint32_t>(t.tm_mon + 1);
    d.day = static_cast<uint32_t>(t.tm_mday);
    d.hour = static_cast<uint32_t>(t.tm_hour);
    d.minute = static_cast<uint32_t>(t.tm_min);
    d.second = static_cast<uint32_t>(t.tm_sec);
    d.millisecond = millisecond;
    return d;
}

} // namespace qor

extern "C" {

qlong systime_seconds_behind_utc(void) {
    // Day 0 of January 2012 is 31 December 2011.
    std::tm wall{};
    wall.tm_year = 2012 - 1900;
    wall.tm_mon = 0;
    wall.tm_mday = 0;
    wall.tm_isdst = -1;
    std::tm asutc = wall;
    const std::time_t local = std::mktime(&wall);
    const std::time_t utc = timegm(&asutc);
    return static_cast<qlong>(local - utc);
}

uint64_t systime_seconds(void) {
    const qlong seconds = utc_milliseconds() / 1000 - systime_seconds_behind_utc();
    return static_cast<uint64_t>(seconds + SYSTIME_EPOCH_1904);
}

void systime_secondstodate(uint64_t seconds, datetime *d) {
    if (!d) {
        error("systime_secondstodate: no date record");
        return;
    }
    // Counts before 1904 wrapped around; read them back as negative.
    const qlong s = static_cast<qlong>(seconds);
    *d = local_datetime((s + systime_seconds_behind_utc() - SYSTIME_EPOCH_1904) * 1000);
}

uint64_t systime_datetoseconds(const datetime *d) {
    if (!d) {
        error("systime_datetoseconds: no date record");
        return 0;
    }
    const qlong s = local_seconds(*d) - systime_seconds_behind_utc() + SYSTIME_EPOCH_1904;
    return static_cast<uint64_t>(s);
}

void systime_datetime(datetime *d) {
    if (!d) {
        error("systime_datetime: no date record");
        return;
    }
    *d = local_datetime(utc_milliseconds());
}

qlong systime_datetime_milliseconds(void) { return utc_milliseconds(); }

uint32_t systime_ms(void) { return juce::Time::getMillisecondCounter(); }

uint32_t systime_ticks(void) { return qor::systime_ticks_from_ms(systime_ms()); }

void systime_jucetime_to_datetime(qlong time, datetime *d) {
    if (!d) {
        error("systime_jucetime_to_datetime: no date record");
        return;
    }
    const juce::Time t(time);
    d->year = static_cast<uint32_t>(t.getYear());
    d->month = static_cast<uint32_t>(t.getMonth() + 1);
    d->day = static_cast<uint32_t>(t.getDayOfMonth());
    d->hour = static_cast<uint32_t>(t.getHours());
    d->minute = static_cast<uint32_t>(t.getMinutes());
    d->second = static_cast<uint32_t>(t.getSeconds());
    d->millisecond = static_cast<uint32_t>(t.getMilliseconds());
}

qlong systime_datetime_to_jucetime(const datetime *d) {
    if (!d) {
        error("systime_datetime_to_jucetime: no date record");
        return 0;
    }
    const juce::Time t(static_cast<int>(d->year), static_cast<int>(d->month) - 1,
                       static_cast<int>(d->day), static_cast<int>(d->hour),
                       static_cast<int>(d->minute), static_cast<int>(d->second),
                       static_cast<int>(d->millisecond), true);
    return t.toMilliseconds();
}

} // extern "C"
