/*
** tests/browser/calendar/calendar_stream_test.cpp
** The calendar's data model for the stream: each event in the first age
** range that covers it, two events of one second both shown, the model
** following the calendar as events are added; and the day menu the month
** grid asks the calendar window for, its sections in their order and
** numbered through.
*/
#include "calendar_fixture.h"

#include "browser/calendar/calendar_stream.h"
#include "browser/calendar/calendar_window.h"
#include "graphics/popupmenu/jpopupmenu_record.h"

#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qor::test::calendar;

// Each test gets an open calendar bound to a symbol. make_model is called by the test itself, so a
// test can first fill the calendar, set the clock or take the binding away.
class CalendarStreamModel : public Calendar {
protected:
    void SetUp() override {
        Calendar::SetUp();
        calendar_init();
        ASSERT_TRUE(calendar_open());
        // The model finds the calendar through this symbol's thing, so the binding has to stand
        // before make_model runs. With null here the categories come out empty.
        gensym("##calhack##")->thing = calendar_object();
    }
    void TearDown() override {
        // The model goes first, while the calendar it listens to is still bound, and the base
        // class resets the calendar last. A test that never made a model leaves the pointer null.
        if (model)
            object_free(model);
        gensym("##calhack##")->thing = nullptr;
        Calendar::TearDown();
    }
    void make_model() {
        model = static_cast<object *>(object_new(gensym("nobox"), gensym("calendarstream_datamodel"), nullptr));
        ASSERT_NE(model, nullptr);
    }
    qlong count(const char *category) const {
        // object_method hands its result back as a pointer, so the count is turned back into a
        // number by way of intptr_t.
        return qlong(reinterpret_cast<intptr_t>(object_method(model, s("getnumitemsforcategory"), s(category))));
    }
    std::string name(const char *category, qlong index) const {
        // The text stays null when the category has no item at that index, and the helper then
        // answers "(none)". "today" with two events does so at index 2.
        const char *text = nullptr;
        symbol *icon = nullptr;
        object_method(model, s("getitemincategory"), s(category), reinterpret_cast<void *>(index), &text, &icon);
        return text ? text : "(none)";
    }
    object *model = nullptr;
};

TEST_F(CalendarStreamModel, EachEventShowsInTheFirstRangeCoveringItAndEventsOfOneSecondBothShow) {
    const struct {
        int day, hour;
        const char *file;
    } events[] = {{30, 9, "a.qorpat"}, {30, 9, "b.qorpat"}, {29, 9, "c.qorpat"}, {23, 9, "a.qorpat"},
                  {20, 9, "b.qorpat"}, {10, 9, "c.qorpat"}};
    // add_on moves the clock to each event's own time, here mostly backwards, so the ages mean
    // nothing until the clock is set once more after the last event.
    for (const auto &e : events)
        add_on(at(2024, 3, e.day, e.hour), e.file, "document");
    add_on(at(2024, 2, 20, 9), "lesson.qorpat", "document"); // 39 days back
    // Seen from 30 March, the 29th is 1 day back, the 23rd is 7, the 20th is 10 and the 10th is
    // 20. These fall in yesterday, 7daysago, last2weeks and last30days.
    qor::calendar::setnow(at(2024, 3, 30, 20));
    make_model();
    // The eleven are today, yesterday, 2daysago to 7daysago, last2weeks, last30days and
    // morethan30days. Counting from zero in that order puts last2weeks at 8, the index asked for
    // further down.
    EXPECT_EQ(qlong(reinterpret_cast<intptr_t>(object_method(model, s("getnumcategories")))), 11);
    const std::pair<const char *, qlong> expected[] = {
        {"today", 2},    {"yesterday", 1},  {"2daysago", 0},   {"6daysago", 0},
        {"7daysago", 1}, {"last2weeks", 1}, {"last30days", 1}, {"morethan30days", 0}};
    for (const auto &[category, n] : expected)
        EXPECT_EQ(count(category), n) << category;
    EXPECT_EQ(name("today", 0), "a.qorpat");
    EXPECT_EQ(name("today", 1), "b.qorpat") << "opened in the same second, still its own row";
    EXPECT_EQ(name("7daysago", 0), "a.qorpat");
    EXPECT_EQ(name("last2weeks", 0), "b.qorpat");
    EXPECT_EQ(name("today", 2), "(none)");
    // The categories in their order, and a header's text falling back to
    // the range's own name.
    EXPECT_EQ(object_method(model, s("getcategoryreference"), reinterpret_cast<void *>(qlong(8))),
              s("last2weeks"));
    const char *header = nullptr;
    object_method(model, s("getcategoryheadername"), s("2daysago"), &header);
    ASSERT_NE(header, nullptr);
    EXPECT_STRNE(header, "");
}

TEST_F(CalendarStreamModel, FollowsTheCalendarAsEventsAreAdded) {
    qor::calendar::setnow(at(2024, 3, 30, 8));
    make_model();
    // Asking for the count before anything is added shows that the later rows come from the
    // calendar's notice and not from what the model read when it was made.
    EXPECT_EQ(count("today"), 0);
    add_on(at(2024, 3, 30, 9), "a.qorpat", "document");
    add_on(at(2024, 3, 30, 10), "b.qorpat", "project");
    EXPECT_EQ(count("today"), 2) << "told by the calendar's \"modified\"";
    EXPECT_EQ(name("today", 1), "b.qorpat");
}

TEST_F(CalendarStreamModel, WithoutACalendarEveryCategoryIsEmpty) {
    add_on(at(2024, 3, 30, 9), "a.qorpat", "document");
    // The event is recorded before the binding is cleared, so the zero comes from the missing
    // calendar and not from an empty one.
    gensym("##calhack##")->thing = nullptr;
    make_model();
    EXPECT_EQ(count("today"), 0);
}

// The items of a day's menu: headers as "# text", items as "id text".
std::vector<std::string> menu_lines(t_jpopupmenu *menu) {
    std::vector<std::string> out;
    // The iterator stands before the first item, so next() must succeed before getItem() is used.
    // It does not go down into submenus.
    for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        out.push_back(item.isSectionHeader ? "# " + item.text.toStdString()
                                           : std::to_string(item.itemID) + " " + item.text.toStdString());
    }
    return out;
}

TEST_F(CalendarStreamModel, TheDayMenuHasItsSectionsInOrderNumberedThrough) {
    // The project is recorded first but listed last, so the sections follow their own order and
    // not the time. Headers take no number: the lessons get 1 and 2, and the project carries on
    // with 3.
    add_on(at(2024, 5, 6, 9), "a.qorpat", "project");
    add_on(at(2024, 5, 6, 10), "lesson.qorpat", "completed_lesson", "lesson");
    add_on(at(2024, 5, 6, 11), "b.qorpat", "completed_lesson", "lesson");
    auto *window = static_cast<object *>(object_new(gensym("box"), gensym("calendarwindow")));
    ASSERT_NE(window, nullptr);
    // The date travels as a bare address, so the order and width of these fields must match what
    // the window reads. Months count from 1.
    struct {
        int32_t year, month, day;
    } date{2024, 5, 6}, empty_day{2024, 5, 7};
    t_jpopupmenu *menu = nullptr;
    object_method(window, s("calendarmenu"), &date, &menu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu_lines(menu), (std::vector<std::string>{"# Completed Lessons", "1 lesson.qorpat", "2 b.qorpat",
                                                          "# Projects", "3 a.qorpat"}));
    jpopupmenu_destroy(menu);
    // A value that is not null, put in only to show that the call itself writes null for an empty
    // day. It must never be followed or destroyed.
    menu = reinterpret_cast<t_jpopupmenu *>(1);
    object_method(window, s("calendarmenu"), &empty_day, &menu);
    EXPECT_EQ(menu, nullptr) << "a day without events has no menu";
    // Starts at a value no day state has, so the 2, a day with a completed lesson, must have been
    // written by the call.
    qlong state = -1;
    object_method(window, s("getdaystate"), reinterpret_cast<void *>(qlong(2024)), reinterpret_cast<void *>(qlong(5)),
                  reinterpret_cast<void *>(qlong(6)), &state);
    EXPECT_EQ(state, 2);
    object_free(window);
}

} // namespace
