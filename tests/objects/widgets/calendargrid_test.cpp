// The calendar grid: the month layout and the cell rule for every month
// of 2009 to 2030 against the standard library's calendar, both week
// starts; the painted grid, title row, month buttons, day states, markers
// and today's frame; the month buttons moving across years; and a click
// on a day with a state asking the model for its menu and handing the
// chosen item back.
#include "objects/widgets/calendargrid.h"
#include "objects/widgets/widget_fixture.h"
#include "support/menu_driver.h"

#include "qor/attr.h"
#include "qor/calendargrid.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/patcherview.h"
#include "qor/systime.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace qor::test::widgets {
namespace {

namespace chr = std::chrono;

TEST(CalendarRule, EveryMonthFrom2009To2030MatchesTheStandardCalendar) {
    for (int y = 2009; y <= 2030; y++)
        for (unsigned m = 1; m <= 12; m++) {
            SCOPED_TRACE(testing::Message() << y << "-" << m);
            const chr::year_month ym{chr::year{y}, chr::month{m}};
            const chr::sys_days first{ym / 1};
            qlong f = -1, p = -1, n = -1;
            ASSERT_EQ(calendargrid_firstdayofmonth(y, m, &f, &p, &n), QERR_NONE);
            EXPECT_EQ(f, qlong(chr::weekday{first}.c_encoding()));
            EXPECT_EQ(n, qlong(unsigned((ym / chr::last).day())));
            EXPECT_EQ(p, qlong(unsigned(((ym - chr::months{1}) / chr::last).day())));
            for (qlong start : {1, 2}) { // Sunday, Monday
                const unsigned back = (chr::weekday{first} - chr::weekday{unsigned(start - 1)}).count();
                for (qlong cell = 0; cell < 42; cell++) {
                    const chr::year_month_day want{first - chr::days{back} + chr::days{cell}};
                    CalendarCell got{};
                    ASSERT_TRUE(calendargrid_cell(y, m, start, cell, &got));
                    EXPECT_EQ(got.year, int(want.year()));
                    EXPECT_EQ(got.month, qlong(unsigned(want.month())));
                    EXPECT_EQ(got.day, qlong(unsigned(want.day())));
                    EXPECT_EQ(got.inmonth, want.month() == chr::month{m}) << cell;
                }
            }
        }
    // The named edges, and what is refused.
    qlong f = 0, p = 0, n = 0;
    calendargrid_firstdayofmonth(2024, 12, &f, nullptr, nullptr);
    EXPECT_EQ(f, 0) << "1 December 2024 is a Sunday";
    calendargrid_firstdayofmonth(2024, 2, nullptr, nullptr, &n);
    EXPECT_EQ(n, 29);
    calendargrid_firstdayofmonth(2025, 2, nullptr, nullptr, &n);
    EXPECT_EQ(n, 28);
    calendargrid_firstdayofmonth(2025, 1, nullptr, &p, nullptr);
    EXPECT_EQ(p, 31);
    f = 99;
    EXPECT_EQ(calendargrid_firstdayofmonth(2025, 13, &f, &p, &n), QERR_BADARG);
    EXPECT_EQ(calendargrid_firstdayofmonth(2025, 0, &f, &p, &n), QERR_BADARG);
    EXPECT_EQ(f, 99);
    CalendarCell c{};
    EXPECT_FALSE(calendargrid_cell(2025, 1, 1, 42, &c));
    // With Monday first, a month beginning on a Sunday starts in the last column.
    ASSERT_TRUE(calendargrid_cell(2024, 12, 2, 6, &c));
    EXPECT_EQ(c.day, 1);
    EXPECT_TRUE(c.inmonth);
}

// A model: a state for two days of any month, a menu for each day with
// a state, and what came back.
struct Model {
    object ob;
    qlong activity, success;
    std::vector<std::string> *heard;
};

qorclass *model_class() {
    static qorclass *c = [] {
        auto state = [](Model *x, qlong, qlong, qlong day, qlong *out) {
            *out = day == x->activity ? 1 : day == x->success ? 2 : 0;
        };
        auto menu = [](Model *x, const int32_t *date, t_jpopupmenu **out) {
            x->heard->push_back("calendarmenu " + std::to_string(date[0]) + " " + std::to_string(date[1]) + " " +
                                std::to_string(date[2]));
            t_jpopupmenu *m = jpopupmenu_create();
            jpopupmenu_additem(m, 7, "Show", nullptr, 0, 0, nullptr);
            jpopupmenu_additem(m, 9, "Open", nullptr, 0, 0, nullptr);
            *out = m;
        };
        auto result = [](Model *x, qlong id) { x->heard->push_back("menuresult " + std::to_string(id)); };
        qorclass *k = class_new("calendargrid_test_model", nullptr, nullptr, sizeof(Model), nullptr, 0);
        class_addmethod(k, M(+state), "getdaystate", ATOM_CANT, 0);
        class_addmethod(k, M(+menu), "calendarmenu", ATOM_CANT, 0);
        class_addmethod(k, M(+result), "menuresult", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class CalendarGridBox : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        view = headless_view(patcher);
        ASSERT_NE(view, nullptr);
        datetime now{};
        systime_datetime(&now);
        today = {qlong(now.year), qlong(now.month), qlong(now.day)};
        model = static_cast<Model *>(object_alloc(model_class()));
        model->heard = &heard;
        model->activity = today.day == 10 ? 11 : 10;
        model->success = today.day == 20 ? 21 : 20;
        grid = make("@qorclass calendargrid @patching_rect 0 0 280 280 @fontname Arial");
        ASSERT_NE(grid, nullptr);
        object_attr_setobj(grid, gensym("model"), &model->ob);
    }
    void TearDown() override {
        release();
        WidgetTest::TearDown();
        object_free(model);
    }
    void release() {
        if (!surface)
            return;
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
        surface = nullptr;
    }
    void paint() {
        release();
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 280, 280);
        g = jgraphics_create(surface);
        patcherview_set_jgraphics(view, g);
        object_method(grid, gensym("paint"), view);
    }
    juce::Colour pixel(double x, double y) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, int(x), int(y), &c);
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    }
    void mouse(const char *what, double x, double y) {
        using Mouse = void (*)(object *, object *, qpt, qlong);
        auto fn = reinterpret_cast<Mouse>(zgetfn(grid, gensym(what)));
        ASSERT_NE(fn, nullptr);
        fn(grid, view, qpt{x, y}, 0);
    }
    // The top-left of a day's cell of the shown month, 40 by 40.
    juce::Point<double> cell_of(qlong year, qlong month, qlong day) {
        qlong f = 0;
        calendargrid_firstdayofmonth(year, month, &f, nullptr, nullptr);
        if (sysdateformat_getfirstweekday() == 2)
            f = f - 1 < 0 ? 6 : f - 1;
        const qlong cell = f + day - 1;
        return {double(cell % 7) * 40, 40.0 + double(cell / 7) * 40};
    }

    object *view = nullptr;
    object *grid = nullptr;
    Model *model = nullptr;
    std::vector<std::string> heard;
    CalendarCell today{};
    t_jsurface *surface = nullptr;
    t_jgraphics *g = nullptr;
};

TEST_F(CalendarGridBox, PaintsTheMonthWithStatesMarkersAndToday) {
    paint();
    EXPECT_TRUE(near(pixel(5, 20), colour("inspector_header_background"), 2)) << "title row";
    EXPECT_TRUE(near(pixel(5, 0), colour("inspector_headerline"), 2));
    auto leans = [](juce::Colour got, juce::Colour toward, juce::Colour away) {
        auto d = [](juce::Colour a, juce::Colour b) {
            return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue());
        };
        return d(got, toward) < d(got, away);
    };
    const juce::Colour ground = colour("browser_background"), line = colour("toolbar_enabled_off");
    // A one-pixel line on a whole coordinate lies half on each of two
    // pixels: together they hold one pixel of the line's colour.
    auto line_between = [&](juce::Point<double> a, juce::Point<double> b) {
        const juce::Colour p = pixel(a.x, a.y), q = pixel(b.x, b.y);
        const int shade = (255 - p.getRed()) + (255 - q.getRed());
        return shade > (255 - line.getRed()) * 3 / 4;
    };
    EXPECT_TRUE(line_between({20, 39}, {20, 40}) || leans(pixel(20, 40), line, ground)) << "under the title";
    EXPECT_TRUE(line_between({39, 60}, {40, 60})) << "a column line";
    EXPECT_TRUE(line_between({20, 239}, {20, 240})) << "the last row line";
    EXPECT_FALSE(line_between({20, 59}, {20, 60})) << "none inside a cell";
    EXPECT_TRUE(near(pixel(20, 278), ground, 2)) << "no line at the bottom";
    // The buttons around the 105-pixel title area at 87.5: the shown month is
    // today's, so only the previous one is enabled.
    EXPECT_TRUE(near(pixel(87.5 - 22 + 4.5, 20), colour("toolbar_enabled_off"), 2));
    EXPECT_TRUE(near(pixel(87.5 + 105 + 14 + 1.5, 20), colour("toolbar_disabled_active"), 2));

    const auto a = cell_of(today.year, today.month, model->activity);
    const auto s = cell_of(today.year, today.month, model->success);
    EXPECT_TRUE(near(pixel(a.x + 5, a.y + 5), colour("calendar_activity"), 2));
    EXPECT_TRUE(near(pixel(s.x + 5, s.y + 5), colour("calendar_success"), 2));
    EXPECT_TRUE(near(pixel(a.x + 20, a.y + 32), colour("toolbar_enabled_off"), 2)) << "the menu marker";
    const auto t = cell_of(today.year, today.month, today.day);
    EXPECT_TRUE(near(pixel(t.x + 1, t.y + 20), colour("toolbar_enabled_off"), 2)) << "today's frame";
    EXPECT_TRUE(near(pixel(t.x + 5, t.y + 5), colour("browser_background"), 2)) << "inside the frame";
    // Day numbers: in the month in the text colour, bold where a state is.
    bool dark = false;
    for (int dy = 10; dy < 30; dy++)
        for (int dx = 10; dx < 30; dx++)
            dark = dark || near_rgb(pixel(s.x + dx, s.y + dy), colour("qorwindow_posttext"), 40);
    EXPECT_TRUE(dark) << "the success day's number";
}

TEST_F(CalendarGridBox, TheButtonsMoveAcrossYearsAndStopAtTheEnds) {
    paint();
    const double prev = 87.5 - 22 + 3, next = 87.5 + 105 + 14 + 3;
    mouse("mouseup", next, 20); // disabled: today's month is the last shown
    paint();
    // Walk back to January of today's year and one more: December before.
    for (qlong m = today.month; m > 0; m--) {
        mouse("mouseup", prev - 7, 20); // inside the rect grown by 4
        paint();
    }
    // Now December of the year before: the day states follow the model.
    const auto d = cell_of(today.year - 1, 12, model->activity);
    EXPECT_TRUE(near(pixel(d.x + 5, d.y + 5), colour("calendar_activity"), 2));
    EXPECT_TRUE(near(pixel(next - 1.5, 20), colour("toolbar_enabled_off"), 2)) << "next is enabled again";
    mouse("mouseup", next + 10, 20); // outside even the grown rect
    paint();
    EXPECT_TRUE(near(pixel(d.x + 5, d.y + 5), colour("calendar_activity"), 2)) << "still December";
    mouse("mouseup", next + 3, 20);
    paint();
    const auto j = cell_of(today.year, 1, model->activity);
    EXPECT_TRUE(near(pixel(j.x + 5, j.y + 5), colour("calendar_activity"), 2)) << "January again";

    // Back to January 2009: previous goes no further.
    for (qlong i = 0; i < (today.year - 2009) * 12 + 5; i++) {
        mouse("mouseup", prev, 20);
        paint();
    }
    EXPECT_TRUE(near(pixel(prev + 1.5, 20), colour("toolbar_disabled_active"), 2));
    const auto first = cell_of(2009, 1, model->activity);
    EXPECT_TRUE(near(pixel(first.x + 5, first.y + 5), colour("calendar_activity"), 2));
}

TEST_F(CalendarGridBox, AClickOnADayWithAStateOpensTheModelsMenu) {
    paint();
    const auto a = cell_of(today.year, today.month, model->activity);
    bool lit = false;
    with_menu(
        [&] {
            mouse("mousedown", a.x + 20, a.y + 20);
            return 0;
        },
        [&](juce::Component &menu) {
            // While the menu is up the day is drawn highlighted.
            paint();
            lit = near(pixel(a.x + 5, a.y + 5), colour("inspector_selectedrow"), 2);
            EXPECT_TRUE(choose_menu_item(menu, "Open"));
        });
    EXPECT_TRUE(lit);
    mouse("mouseup", a.x + 20, a.y + 20);
    paint();
    EXPECT_TRUE(near(pixel(a.x + 5, a.y + 5), colour("calendar_activity"), 2)) << "the highlight cleared";
    EXPECT_EQ(heard, (std::vector<std::string>{"calendarmenu " + std::to_string(today.year) + " " +
                                                   std::to_string(today.month) + " " +
                                                   std::to_string(model->activity),
                                               "menuresult 9"}));
    heard.clear();
    // A day without a state, the title row, and a day of the next month:
    // no menu.
    const auto quiet = cell_of(today.year, today.month, model->activity == 10 ? 12 : 13);
    mouse("mousedown", quiet.x + 20, quiet.y + 20);
    mouse("mousedown", 140, 20);
    mouse("mousedown", 275, 275);
    EXPECT_EQ(open_menu_window(), nullptr);
    EXPECT_TRUE(heard.empty());
}

} // namespace
} // namespace qor::test::widgets
