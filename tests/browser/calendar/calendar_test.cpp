/*
** tests/browser/calendar/calendar_test.cpp
** The activity calendar's records: reading its file (timestring before
** time, noon for a missing time on a leap day, paths and keys that no
** longer hold passed over, an unreadable file kept aside), an equal event replaced at the end of today,
** day states, the lesson search, and age ranges across a month end.
*/
#include "calendar_fixture.h"

#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace qor::test::calendar;

TEST_F(Calendar, ReadingPrefersTimestringMakesNoonOfAMissingTimeAndPassesOverWhatNoLongerHolds) {
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before calendar_open reads it.
    std::ofstream(calendar_file()) << R"({
        "2020-02-29": [
            {"time": 0, "pathname": ")" << file("a.qorpat") << R"(", "name": "A", "kind": "document", "type": "JSON"},
            {"timestring": "3700000000", "time": 5, "pathname": ")" << file("b.qorpat") << R"(", "name": "B", "kind": "document", "type": "JSON"},
            {"time": 7, "pathname": "/no/such/folder/x.qorpat", "name": "X", "kind": "document", "type": "JSON"}],
        "2021-02-29": [{"time": 9, "pathname": ")" << file("c.qorpat") << R"(", "kind": "document", "type": "JSON"}],
        "2021-3-9xx": [{"time": 9, "pathname": ")" << file("c.qorpat") << R"(", "kind": "document", "type": "JSON"}],
        "20": [{"time": 9, "pathname": ")" << file("c.qorpat") << R"(", "kind": "document", "type": "JSON"}],
        "2021-03-09": 5})";
    ASSERT_TRUE(calendar_open());
    // A time of 0 counts as missing, and the event gets noon of its key's date, which is the
    // default hour of at().
    EXPECT_EQ(find("a.qorpat", "JSON", 0), std::make_pair(s("document"), at(2020, 2, 29, 12)));
    // The timestring wins over the time of 5 beside it. The value is too large for a signed 32-bit
    // integer, and it is kept as it stands although it falls on another date than the key.
    EXPECT_EQ(find("b.qorpat", "JSON", 0), std::make_pair(s("document"), qlong(3700000000)));
    EXPECT_EQ(find("x.qorpat", "JSON", 0).first, nullptr) << "its folder is gone";
    // Each key holding this file fails in its own way: 2021 has no 29 February, "2021-3-9xx" is
    // malformed and "20" is no full date. find starts the date at -1, so the 0 was written by the
    // search.
    EXPECT_EQ(find("c.qorpat", "JSON", 0), std::make_pair(static_cast<symbol *>(nullptr), qlong(0)))
        << "no key with a valid date held it";
    EXPECT_EQ(qor::calendar::daystate(2020, 2, 29), 1);
}

TEST_F(Calendar, AnUnreadableFileIsKeptAsideBeforeTheNextEventWritesANewOne) {
    // The text breaks off inside a key, so it cannot be parsed as JSON.
    const std::string damaged = "{\"2020-02-29\": [{\"time\": 0, \"pathn";
    std::ofstream(calendar_file()) << damaged;
    // The capture has to exist before add_on, because adding the first event is what reads the
    // damaged file and posts the message.
    qor::test::PostCapture posts;
    add_on(at(2024, 5, 6), "a.qorpat", "document");
    EXPECT_TRUE(posts.contains("calendar: \"qorcalendar.json\" could not be read"));
    std::ifstream aside(calendar_file() + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), damaged);
    // TearDown removes only the calendar file itself, so the copy set aside has to be removed
    // here.
    std::remove((calendar_file() + ".damaged").c_str());
    // Forgetting the records in memory makes the count below come from the newly written file. The
    // clock stays where add_on put it, so the event is still today's.
    qor::calendar::reset();
    ASSERT_TRUE(calendar_open());
    EXPECT_EQ(calendar_numitemsinrange(gensym("today")), 1) << "the new file holds the event";
}

TEST_F(Calendar, AnEqualEventMovesToTheEndOfTodayWithTheLaterTimeAndTheFileKeepsTheOrder) {
    add_on(at(2024, 5, 6, 9), "a.qorpat", "document");
    add_on(at(2024, 5, 6, 10), "lesson.qorpat", "lesson", "lesson");
    // Same file and type as the 9 o'clock event, so that one gives way and this one goes behind
    // the lesson. Four events added leave three rows.
    add_on(at(2024, 5, 6, 11), "a.qorpat", "document");
    add_on(at(2024, 5, 6, 11), "a.qorpat", "helpfile", "TEXT"); // another type: not equal
    auto names = [] {
        std::vector<std::pair<std::string, qlong>> out;
        // nthiteminrange answers null past the last item, which ends the loop. The indexes
        // therefore give the stored order, compared both before and after the file is read again.
        for (qlong i = 0; const qor::calendar::Event *e = qor::calendar::nthiteminrange(s("today"), i); i++)
            out.push_back({e->name + "/" + e->type->name, e->time});
        return out;
    };
    const std::vector<std::pair<std::string, qlong>> expected = {
        {"lesson.qorpat/lesson", at(2024, 5, 6, 10)},
        {"a.qorpat/JSON", at(2024, 5, 6, 11)},
        {"a.qorpat/TEXT", at(2024, 5, 6, 11)}};
    EXPECT_EQ(names(), expected);
    // The file was written at once: a new run reads the same day.
    qor::calendar::reset();
    ASSERT_TRUE(calendar_open());
    EXPECT_EQ(names(), expected);
    // A path that does not resolve is never recorded.
    calendar_addevent("/no/such/folder/y.qorpat", "Y", s("JSON"), s("document"));
    EXPECT_EQ(calendar_numitemsinrange(s("today")), 3);
}

TEST_F(Calendar, ADayWithACompletedLessonStandsOut) {
    // The states are 0 for a day without events, 1 for a day with events and 2 once one of them is
    // a completed lesson.
    EXPECT_EQ(calendar_todayisspecial(), 0);
    add_on(at(2024, 5, 6), "a.qorpat", "document");
    EXPECT_EQ(calendar_todayisspecial(), 1);
    add_on(at(2024, 5, 6), "lesson.qorpat", "completed_lesson", "lesson");
    EXPECT_EQ(calendar_todayisspecial(), 2);
    EXPECT_EQ(qor::calendar::daystate(2024, 5, 6), 2);
    EXPECT_EQ(qor::calendar::daystate(2024, 5, 7), 0);
    // 30 February does not exist even in a leap year, and such a date answers 0 like an empty day.
    EXPECT_EQ(qor::calendar::daystate(2024, 2, 30), 0);
}

TEST_F(Calendar, ALessonBegunCompletedAndBegunAgainAnswersCompletedWithItsDay) {
    add_on(at(2024, 1, 1, 9), "lesson.qorpat", "lesson", "lesson");           // Monday
    add_on(at(2024, 1, 2, 9), "lesson.qorpat", "completed_lesson", "lesson"); // Tuesday
    add_on(at(2024, 1, 3, 9), "lesson.qorpat", "lesson", "lesson");           // Wednesday
    struct Case {
        qlong flags;
        symbol *kind;
        qlong date;
    };
    // Without the 2 the kind passed in is ignored: 0 gives the latest event, 1 the earliest. With
    // the 2 only events of that kind count, so 2 and 3 agree here, as just one completion exists.
    const Case cases[] = {
        {2, s("completed_lesson"), at(2024, 1, 2, 9)},
        {0, s("lesson"), at(2024, 1, 3, 9)},
        {1, s("lesson"), at(2024, 1, 1, 9)},
        {3, s("completed_lesson"), at(2024, 1, 2, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(find("lesson.qorpat", "lesson", c.flags, s("completed_lesson")),
                  std::make_pair(c.kind, c.date));
    }
    // The kind is both input and answer, so a search that finds nothing must clear the
    // "completed_lesson" passed in as well as the date.
    EXPECT_EQ(find("other.qorpat", "lesson", 2, s("completed_lesson")),
              std::make_pair(static_cast<symbol *>(nullptr), qlong(0)));
    EXPECT_EQ(find("lesson.qorpat", "JSON", 0).first, nullptr) << "the type must match";
}

TEST_F(Calendar, AgeRangesCountLocalDatesBackAcrossAMonthEnd) {
    const struct {
        int m, d;
    } days[] = {{3, 2}, {3, 1}, {2, 29}, {2, 24}, {2, 18}, {2, 17}, {2, 3}, {1, 31}};
    const char *names[] = {"a.qorpat", "b.qorpat", "c.qorpat", "lesson.qorpat"};
    int i = 0;
    for (const auto &d : days)
        add_on(at(2024, d.m, d.d, 8), names[i++ % 4], "document", d.m == 1 ? "TEXT" : "JSON");
    // Ages count dates, not hours: 1 March at 8 is 39 hours back and still yesterday. Over the
    // leap day, 24 February is 7 days back, and the 18th and 17th are 13 and 14, both in
    // last2weeks.
    qor::calendar::setnow(at(2024, 3, 2, 23));
    const std::pair<const char *, qlong> ranges[] = {
        {"today", 1},      {"yesterday", 1},  {"2daysago", 1},   {"3daysago", 0},
        {"7daysago", 1},   {"last2weeks", 2}, {"last30days", 2}, {"morethan30days", 0},
        {"no such range", 0}};
    for (const auto &[range, count] : ranges)
        EXPECT_EQ(calendar_numitemsinrange(s(range)), count) << range;
    // Midnight already belongs to the new day, and the key pads month and day to two digits.
    EXPECT_EQ(qor::calendar::datekey(at(2024, 3, 2, 0)), "2024-03-02");
}

} // namespace
