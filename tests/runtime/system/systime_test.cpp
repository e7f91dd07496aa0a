// System time: the winter offset, seconds since 1904 both ways in winter
// and in summer, ticks, records from text, the relative day and the text
// shown to users against a fixed "today", all in zones set by the test.
#include "runtime/system/systime_internal.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "qor/systime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The seconds of the clock the system time reads. std::time may read a
// coarser clock that lags the precise one by a tick, so a second that has
// just begun there can still be the old one for std::time.
std::time_t realtime_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// In these zone strings a positive number means hours west of UTC. M3.2.0 is the second Sunday of
// March and M11.1.0 the first Sunday of November.
constexpr const char *kNewYork = "EST5EDT,M3.2.0,M11.1.0";
// Five hours west, on summer time all year but for the last days of
// December: "now" is summer almost whenever the test runs.
constexpr const char *kLongSummer = "XST5XDT,J1/0,J364/0";

// Runs the test body in a time zone and puts the old one back afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char *tz) {
        const char *old = std::getenv("TZ");
        // An unset TZ and an empty one mean different things, so a flag records which it was; the
        // saved text alone could not tell them apart. The text is copied because setenv may
        // invalidate the pointer from getenv.
        had = old != nullptr;
        if (had)
            saved = old;
        setenv("TZ", tz, 1);
        // localtime_r is not required to look at TZ again by itself, so the change is made
        // effective here, and once more after the old value is restored.
        tzset();
    }
    ~ZoneGuard() {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had = false;
    std::string saved;
};

datetime make(uint32_t y, uint32_t mo, uint32_t d, uint32_t h = 0, uint32_t mi = 0, uint32_t s = 0,
              uint32_t ms = 0) {
    return datetime{y, mo, d, h, mi, s, ms};
}

// Puts all seven fields into one string, so a single comparison covers the whole record and a
// failure shows it in full. Nothing is padded: 14:07:09.250 comes out as 14:7:9.250.
std::string text_of(const datetime &d) {
    char buf[64];
    snprintf(buf, sizeof buf, "%u-%u-%u %u:%u:%u.%u", d.year, d.month, d.day, d.hour, d.minute,
             d.second, d.millisecond);
    return buf;
}

TEST(SysTime, SecondsBehindUtcIsTheWinterOffset) {
    // Seconds count positive to the west: five hours give 18000, and India's five and a half hours
    // east give -(18000 + 1800) = -19800. kLongSummer must still give 18000, although its offset
    // on most days of the year is 14400.
    const std::pair<const char *, qlong> zones[] = {
        {"UTC0", 0},
        {kNewYork, 18000},
        {kLongSummer, 18000},
        {"CET-1CEST,M3.5.0,M10.5.0/3", -3600},
        {"IST-5:30", -19800},
        // In the south the date lies in summer, and its offset is what counts.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", -39600},
    };
    for (auto [tz, behind] : zones) {
        ZoneGuard zone(tz);
        EXPECT_EQ(systime_seconds_behind_utc(), behind) << tz;
    }
}

TEST(SysTime, SecondsSince1904FollowTheWinterOffsetAlsoInSummer) {
    for (const char *tz : {kNewYork, kLongSummer}) {
        ZoneGuard zone(tz);
        // The two clock readings around the call agree only if no second began in between. An
        // attempt that straddles such a change is dropped and tried again, because the expected
        // value would be ambiguous.
        for (int attempt = 0; attempt < 3; attempt++) {
            const qlong before = static_cast<qlong>(realtime_seconds());
            const uint64_t s = systime_seconds();
            const qlong after = static_cast<qlong>(realtime_seconds());
            if (before != after)
                continue;
            // The offset subtracted is 18000 even while summer time is in force; using the current
            // offset of 14400 would put the result an hour ahead.
            EXPECT_EQ(static_cast<qlong>(s), before + SYSTIME_EPOCH_1904 - 18000) << tz;
            break;
        }
    }
}

TEST(SysTime, SecondsOfNowGiveTodaysLocalDateAndTime) {
    for (const char *tz : {"UTC0", kNewYork, kLongSummer}) {
        ZoneGuard zone(tz);
        for (int attempt = 0; attempt < 3; attempt++) {
            const std::time_t now = realtime_seconds();
            datetime d;
            // The count stays on the winter offset, so the conversion back has to add the summer
            // hour itself to match what localtime_r says. Under kLongSummer this is exercised on
            // almost any day of the year.
            systime_secondstodate(systime_seconds(), &d);
            if (realtime_seconds() != now)
                continue;
            std::tm local{};
            localtime_r(&now, &local);
            EXPECT_EQ(text_of(d), text_of(qor::datetime_from_tm(local, 0))) << tz;
            break;
        }
    }
}

TEST(SysTime, DatesAndSecondsConvertBothWays) {
    struct Case {
        const char *tz;
        datetime date;
        uint64_t seconds;
    };
    // From 1904 to 1970 there are 66 years with 17 leap days: 24107 days of 86400 seconds, or
    // 2082844800. In the last row 12:00 CEST is 10:00 UTC, and adding the winter hour gives 11:00,
    // again one hour less than the wall clock shows.
    const Case cases[] = {
        {"UTC0", make(1904, 1, 1), 0},
        {"UTC0", make(1970, 1, 1), 2082844800ULL},
        {"UTC0", make(2020, 2, 29, 23, 59, 58), 2082844800ULL + 1583020798},
        // Local wall seconds in winter.
        {kNewYork, make(2001, 1, 1), 2082844800ULL + 978307200},
        // In summer the count stays on the winter offset: 12:00 EDT is
        // 16:00 UTC, 11:00 on the winter clock.
        {kNewYork, make(2021, 7, 1, 12), 2082844800ULL + 1625155200 - 18000},
        {"CET-1CEST,M3.5.0,M10.5.0/3", make(2021, 7, 1, 12), 2082844800ULL + 1625133600 + 3600},
    };
    for (const Case &c : cases) {
        ZoneGuard zone(c.tz);
        EXPECT_EQ(systime_datetoseconds(&c.date), c.seconds) << c.tz << " " << text_of(c.date);
        // The record starts out uninitialised and text_of reads every field, so the conversion has
        // to fill all of them, milliseconds included.
        datetime back;
        systime_secondstodate(c.seconds, &back);
        EXPECT_EQ(text_of(back), text_of(c.date)) << c.tz;
    }
}

TEST(SysTime, RecordsAndMillisecondsSince1970) {
    ZoneGuard zone(kNewYork);
    const datetime d = make(2021, 3, 5, 14, 7, 9, 250);
    const qlong ms = systime_datetime_to_jucetime(&d);
    EXPECT_EQ(ms, 1614971229250LL); // 19:07:09.250 UTC
    datetime back;
    systime_jucetime_to_datetime(ms, &back);
    EXPECT_EQ(text_of(back), text_of(d));

    // The record is taken between two millisecond readings and must fall between them once
    // converted. The lower bound allows one millisecond of slack, the upper bound none.
    const qlong before = systime_datetime_milliseconds();
    datetime now;
    systime_datetime(&now);
    const qlong after = systime_datetime_milliseconds();
    const qlong nowms = systime_datetime_to_jucetime(&now);
    EXPECT_GE(nowms, before - 1);
    EXPECT_LE(nowms, after);
}

TEST(SysTime, TicksAreSixtiethsOfTheMillisecondCounter) {
    // Ticks are ms * 60 / 1000 rounded down: 16 ms is 0.96 and gives 0, 17 ms is 1.02 and gives 1.
    // For the largest input the product no longer fits 32 bits, so the multiplication needs a
    // wider type to reach 257698037.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {16, 0}, {17, 1}, {1000, 60}, {60000, 3600}, {UINT32_MAX, 257698037}};
    for (auto [ms, ticks] : cases)
        EXPECT_EQ(qor::systime_ticks_from_ms(ms), ticks) << ms;
    const uint32_t ms = systime_ms();
    // Reading the ticks between two millisecond readings shows that both come from the same
    // counter, without needing to know its value.
    const uint32_t ticks = systime_ticks();
    const uint32_t later = systime_ms();
    EXPECT_GE(ticks, qor::systime_ticks_from_ms(ms));
    EXPECT_LE(ticks, qor::systime_ticks_from_ms(later));
}

TEST(SysDateFormat, TextReadsAsYearMonthDayHourMinuteSecond) {
    struct Case {
        const char *text;
        qlong fields;
        datetime date;
    };
    // The result is the number of fields read, and those not reached become 0. With slashes
    // reading stops after the year, giving 1. Leading spaces are skipped, 07 and 09 are read as
    // decimal, and a year too large for an int is held at INT_MAX but still counts.
    const Case cases[] = {
        {"2020-2-29 23:59:58", 6, make(2020, 2, 29, 23, 59, 58)},
        {"2021-12-01 07:05:09", 6, make(2021, 12, 1, 7, 5, 9)},
        {"  2021-1-2   3:4:5", 6, make(2021, 1, 2, 3, 4, 5)},
        {"2020-02-29", 3, make(2020, 2, 29)},
        {"2020-02-29 12", 4, make(2020, 2, 29, 12)},
        {"2020/02/29", 1, make(2020, 0, 0)},
        {"", 0, make(0, 0, 0)},
        {"noon", 0, make(0, 0, 0)},
        {"99999999999-1-1", 3, make(INT_MAX, 1, 1)},
    };
    for (const Case &c : cases) {
        // Every field starts at 9, so one that the call failed to reset would show up in the
        // comparison.
        datetime d = make(9, 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(sysdateformat_strftimetodatetime(c.text, &d), c.fields) << c.text;
        EXPECT_EQ(text_of(d), text_of(c.date)) << c.text;
    }
    qor::test::PostCapture cap;
    EXPECT_EQ(sysdateformat_strftimetodatetime(nullptr, nullptr), 0);
    EXPECT_TRUE(cap.contains("sysdateformat_strftimetodatetime", POST_KIND_ERROR));
}

TEST(SysDateFormat, RelativeDayAgainstAFixedToday) {
    struct Case {
        datetime date, today;
        qlong relative;
    };
    // 1 means today, -1 yesterday and 0 any other day, tomorrow included. The time of day plays no
    // part: 00:01 on the 14th is yesterday just as 23:59 would be. The rows around 1 March depend
    // on leap years: in 2020 the 28th is two days back, in 2021 one. The last row has the same day
    // and month a year earlier and must not pass for today.
    const Case cases[] = {
        {make(2021, 6, 15, 23, 59), make(2021, 6, 15), 1},
        {make(2021, 6, 14, 0, 1), make(2021, 6, 15), -1},
        {make(2021, 6, 13), make(2021, 6, 15), 0},
        {make(2021, 6, 16), make(2021, 6, 15), 0},
        {make(2021, 2, 28), make(2021, 3, 1), -1},
        {make(2020, 2, 28), make(2020, 3, 1), 0},
        {make(2020, 2, 29), make(2020, 3, 1), -1},
        {make(2100, 2, 28), make(2100, 3, 1), -1}, // 2100 is no leap year
        {make(2000, 2, 29), make(2000, 3, 1), -1},
        {make(2021, 4, 30), make(2021, 5, 1), -1},
        {make(2021, 4, 29), make(2021, 5, 1), 0},
        {make(2021, 5, 31), make(2021, 6, 1), -1},
        {make(2021, 5, 31), make(2021, 6, 2), 0},
        {make(2020, 12, 31), make(2021, 1, 1), -1},
        {make(2019, 12, 31), make(2021, 1, 1), 0},
        {make(2020, 12, 30), make(2021, 1, 1), 0},
        {make(2020, 6, 15), make(2021, 6, 15), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::sysdateformat_relative_to(c.date, c.today), c.relative)
            << text_of(c.date) << " on " << text_of(c.today);
}

TEST(SysDateFormat, ShownAsTodayYesterdayOrTheMediumDate) {
    ZoneGuard zone("UTC0");
    struct Case {
        datetime date;
        qlong flags;
        const char *text;
    };
    // With 1 March as today, yesterday lies in another month. The same 28 February reads
    // "Yesterday" with the flag and as a plain date without it, and 26 February falls back to the
    // date despite the flag. Seconds are dropped, not rounded, and hours 0 and 12 both show as 12.
    const datetime today = make(2021, 3, 1, 10);
    const Case cases[] = {
        {make(2021, 2, 28, 15, 45, 30, 999), SYSDATEFORMAT_RELATIVE, "Yesterday 3:45 PM"},
        {make(2021, 3, 1, 0, 5), SYSDATEFORMAT_RELATIVE, "Today 12:05 AM"},
        {make(2021, 2, 26, 9, 0), SYSDATEFORMAT_RELATIVE, "Feb 26, 2021, 9:00 AM"},
        {make(2021, 2, 28, 15, 45), 0, "Feb 28, 2021, 3:45 PM"},
        {make(2021, 3, 1, 12, 30), 0, "Mar 1, 2021, 12:30 PM"},
    };
    for (const Case &c : cases) {
        char buffer[64];
        qor::sysdateformat_format_at(c.date, c.flags, today, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text);
    }
    // Eight bytes hold seven characters and the terminator, so "Yesterday 3:45 PM" is cut after
    // "Yesterd".
    char small[8];
    qor::sysdateformat_format_at(make(2021, 2, 28, 15, 45), SYSDATEFORMAT_RELATIVE, today, small,
                                 sizeof small);
    EXPECT_STREQ(small, "Yesterd");
}

TEST(SysDateFormat, RelativeTakesTheRecordAsUtc) {
    // 03:30 UTC on the 2nd is still the evening of the 1st in New York.
    ZoneGuard zone(kNewYork);
    // Five hours back from 03:30 crosses midnight into the day before. The 900 milliseconds are
    // lost on the way, as the expected record shows.
    datetime d = make(2021, 1, 2, 3, 30, 15, 900);
    sysdateformat_adjustfortimezone(&d);
    EXPECT_EQ(text_of(d), text_of(make(2021, 1, 1, 22, 30, 15, 0)));
    // Here the offset is the one in force on the record's own date, four hours in July, unlike the
    // seconds since 1904, which stay on the winter offset.
    datetime summer = make(2021, 7, 1, 16);
    sysdateformat_adjustfortimezone(&summer);
    EXPECT_EQ(text_of(summer), text_of(make(2021, 7, 1, 12)));

    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const datetime nowutc = qor::datetime_from_tm(utc, 0);
    // On a New York evening the UTC date is already tomorrow's, so the answer is 1 only if the
    // record is moved to local time before the days are compared.
    const qlong relative = sysdateformat_relative(&nowutc);
    char buffer[64];
    sysdateformat_formatdatetime(&nowutc, SYSDATEFORMAT_RELATIVE, 0, buffer, sizeof buffer);
    // Unless local midnight passed meanwhile.
    std::tm start{}, end{};
    localtime_r(&now, &start);
    const std::time_t later = std::time(nullptr);
    localtime_r(&later, &end);
    if (start.tm_yday == end.tm_yday) {
        EXPECT_EQ(relative, 1);
        // rfind with position 0 can match only at the start, so this tests for a prefix; the time
        // after it varies.
        EXPECT_EQ(std::string(buffer).rfind("Today ", 0), 0u) << buffer;
    }
}

TEST(SysDateFormat, FirstWeekdayAndBadArguments) {
    // The C locale's weeks begin on Sunday.
    EXPECT_EQ(sysdateformat_getfirstweekday(), 1);
    qor::test::PostCapture cap;
    // The text fills the buffer exactly, terminator included, so finding it unchanged shows that a
    // null record leaves the output alone.
    char buffer[4] = "xyz";
    sysdateformat_formatdatetime(nullptr, 0, 0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "xyz");
    sysdateformat_adjustfortimezone(nullptr);
    systime_secondstodate(0, nullptr);
    EXPECT_EQ(systime_datetoseconds(nullptr), 0u);
    EXPECT_EQ(sysdateformat_relative(nullptr), 0);
    // The five calls above that are given a null record post this error once each.
    EXPECT_EQ(cap.count("no date record", POST_KIND_ERROR), 5u);
}

} // namespace
