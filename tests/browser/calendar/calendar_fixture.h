/*
** tests/browser/calendar/calendar_fixture.h
** A calendar of its own for each test: the file removed before and
** after, the clock set by the test, and files in a temporary folder that
** events can name.
*/
#pragma once

#include "browser/calendar/calendar.h"

#include "files/loading/recent_items.h"
#include "support/temp_folder.h"

#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

namespace qor::test::calendar {

using qor::test::TempFolder;

inline symbol *s(const char *t) { return gensym(t); }

// Local wall-clock seconds since 1904 of a date and hour.
inline qlong at(int y, int m, int d, int hour = 12) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = hour;
    return qlong(timegm(&t)) + 2082844800LL;
}

inline std::string calendar_file() {
    int16_t folder = 0;
    char full[PATH_CHARS_MAX] = "";
    if (preferences_path(nullptr, 1, &folder) != QERR_NONE ||
        path_toabsolutesystempath(folder, "qorcalendar.json", full) != QERR_NONE)
        return {};
    return full;
}

class Calendar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(calendar_file().empty());
        recent_init(); // start-up has read the recent lists
        std::remove(calendar_file().c_str());
        qor::calendar::reset();
        for (const char *f : {"a.qorpat", "b.qorpat", "lesson.qorpat", "c.qorpat"})
            temp.put(f, "{}");
    }
    void TearDown() override {
        qor::calendar::setnow(0);
        qor::calendar::reset();
        std::remove(calendar_file().c_str());
    }
    std::string file(const char *name) const { return temp.full(name); }
    void add_on(qlong when, const char *name, const char *kind, const char *type = "JSON") {
        qor::calendar::setnow(when);
        calendar_addevent(file(name).c_str(), name, s(type), s(kind));
    }
    static std::pair<symbol *, qlong> find(const char *name, const char *type, qlong flags,
                                           symbol *kind = nullptr) {
        qlong date = -1;
        calendar_search(name, s(type), flags, &date, &kind);
        return {kind, date};
    }
    TempFolder temp{"qor_calendar"};
};

} // namespace qor::test::calendar
