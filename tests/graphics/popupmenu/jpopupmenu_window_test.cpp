// Pop-up menus shown in real windows on the test's own X server: where
// each showing places the window, the items chosen with keys through
// the window's peer, the hover callback hearing each
// highlighted item, closing every menu, and the pixels a user sees.
#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "support/boot.h"
#include "support/menu_driver.h"
#include "support/window_grab.h"
#include "support/window_settle.h"

#include <gtest/gtest.h>

#include "support/fake_input.h"
// Xlib names its event types as macros.
#undef KeyPress
#undef KeyRelease

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Steps run one after another on the message loop, each once its
// condition holds, checked on a short timer that leaves the loop free
// for the server's events: a menu's wait runs the loop, so the steps play
// while the showing call waits. A step that never becomes ready within
// 10 s, or a menu still open 10 s after the last step, is dismissed: the
// test then fails on what it saw instead of hanging in the menu's wait.
// The limits are wall-clock time, since a loaded machine runs the timer
// far less often than asked.
class Steps : private juce::Timer {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Steps(std::vector<Step> steps) : steps_(std::move(steps)) {}
    ~Steps() override { stopTimer(); }
    void start() {
        since_ = juce::Time::getMillisecondCounter();
        startTimer(5);
    }
    void stop() { stopTimer(); }
    size_t done() const { return next_; }

private:
    void timerCallback() override {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        if (next_ < steps_.size() && (!steps_[next_].ready || steps_[next_].ready())) {
            since_ = now;
            steps_[next_++].act();
        } else if (now > since_ + 10000) {
            stopTimer();
            juce::PopupMenu::dismissAllActiveMenus();
        }
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    juce::uint32 since_ = 0;
};

juce::uint32 ms() { return juce::Time::getMillisecondCounter(); }

void press(juce::Component &window, int key) { window.getPeer()->handleKeyPress(juce::KeyPress(key)); }

struct Hovered {
    std::string text;
    int id;
};

std::vector<Hovered> &hovered() {
    static std::vector<Hovered> list;
    return list;
}

void record_hover(void *, const char *text, int id, int, int, int separator, void *) {
    if (!separator)
        hovered().push_back({text, id});
}

class PopupMenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (grab_.failure().rfind("Xvfb could not be started", 0) == 0)
            GTEST_SKIP() << grab_.failure();
        ASSERT_TRUE(grab_.ready()) << grab_.failure();
        boot();
        menu_ = jpopupmenu_create();
        const char *texts[] = {"Alpha", "Beta", "Gamma", "Delta"};
        for (int i = 0; i < 4; i++)
            jpopupmenu_additem(menu_, i + 1, texts[i], nullptr, 0, 0, nullptr);
        hovered().clear();
        jpopupmenu_setitemcallback(record_hover, nullptr);
    }
    void TearDown() override {
        jpopupmenu_setitemcallback(nullptr, nullptr);
        jpopupmenu_destroy(menu_);
    }

    WindowGrab grab_; // 1024 x 768
    t_jpopupmenu *menu_ = nullptr;
};

TEST_F(PopupMenuWindow, DownDownReturnChoosesTheSecondAndEscapeNothing) {
    const int chosen = with_menu([&] { return jpopupmenu_popup(menu_, {100, 100}, 0); },
                                 [](juce::Component &w) {
                                     press(w, juce::KeyPress::downKey);
                                     press(w, juce::KeyPress::downKey);
                                     press(w, juce::KeyPress::returnKey);
                                 });
    EXPECT_EQ(chosen, 2);
    ASSERT_EQ(hovered().size(), 2u);
    EXPECT_EQ(hovered()[0].text, "Alpha");
    EXPECT_EQ(hovered()[0].id, 1);
    EXPECT_EQ(hovered()[1].text, "Beta");
    EXPECT_EQ(hovered()[1].id, 2);
    EXPECT_EQ(with_menu([&] { return jpopupmenu_popup(menu_, {100, 100}, 0); },
                        [](juce::Component &w) { press(w, juce::KeyPress::escapeKey); }),
              0);
    EXPECT_EQ(with_menu([&] { return jpopupmenu_popup(menu_, {100, 100}, 0); },
                        [](juce::Component &) { jpopupmenu_closeall(); }),
              0);
}

// The pointer moved and pressed on the server, as a hand does. Once a
// pointer event has reached it, a menu follows the pointer by the
// server's position on a timer of its own, reads the button from the
// server, and closes when no window of the program has had the focus:
// events made up for the menu's window alone are overridden by where the
// real pointer is, and on a server without a window manager the menu
// closed at the first of them. The menu's timer asks whether the program
// is the active one from its first tick, 50 ms after the menu opens, so
// the program is made active before the menu opens, by a window of its
// own that keeps the focus, as the window a user clicked in would:
// focusing the menu's window once it was up lost that race on a loaded
// machine.
TEST_F(PopupMenuWindow, ThePointerHighlightsAndChoosesAnItem) {
    FakeInput hand(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    ASSERT_TRUE(hand.ready());
    hand.move(10, 10);
    const jrgba hibg{0.9, 0.1, 0.6, 1};
    jpopupmenu_setcolors(menu_, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, hibg);
    juce::Component::SafePointer<juce::Component> window;
    juce::uint32 shown_at = 0, pressed_at = 0;
    juce::Colour lit;
    auto row = [&](int i) { return window->getChildComponent(i)->getScreenBounds().getCentre(); };
    auto heard = [](const char *text) {
        return [text] { return !hovered().empty() && hovered().back().text == text; };
    };
    struct Down : juce::MouseListener {
        bool seen = false;
        void mouseDown(const juce::MouseEvent &) override { seen = true; }
    } down;
    juce::Component desk;
    desk.setBounds(600, 600, 40, 40);
    desk.addToDesktop(0);
    desk.setVisible(true);
    ASSERT_TRUE(pump_until([&] { return desk.isShowing(); }));
    hand.focus(static_cast<Window>(reinterpret_cast<juce::pointer_sized_uint>(desk.getPeer()->getNativeHandle())));
    ASSERT_TRUE(pump_until([] { return juce::Process::isForegroundProcess(); }))
        << "the program never became the active one";
    auto steps = std::make_unique<Steps>(std::vector<Steps::Step>{
        {[&] { return (window = open_menu_window()) != nullptr; },
         [&] {
             shown_at = ms();
             window->addMouseListener(&down, true);
             hand.move(row(0).x, row(0).y);
         }},
        {heard("Alpha"), [&] { hand.move(row(1).x, row(1).y + 2); }},
        {heard("Beta"),
         [&] {
             const juce::Rectangle<int> beta = window->getChildComponent(1)->getBounds();
             if (grab_.paint_now(*window))
                 lit = grab_.pixels_of(*window).getPixelAt(beta.getX() + 4, beta.getCentreY());
         }},
        // No click counts in a menu's first quarter second.
        {[&] { return ms() > shown_at + 300; },
         [&] {
             hand.button(true);
             pressed_at = ms();
         }},
        // Held until the menu has had the press and a few of its own
        // timer's ticks, however late a loaded machine delivers them.
        {[&] { return down.seen && ms() > pressed_at + 150; }, [&] { hand.button(false); }},
    });
    steps->start();
    const int chosen = jpopupmenu_popup(menu_, {100, 100}, 0);
    steps->stop();
    hand.move(10, 10);
    EXPECT_EQ(steps->done(), 5u);
    EXPECT_EQ(chosen, 2);
    ASSERT_GE(hovered().size(), 2u);
    EXPECT_EQ(hovered()[0].text, "Alpha");
    EXPECT_EQ(hovered()[0].id, 1);
    EXPECT_EQ(hovered().back().text, "Beta");
    EXPECT_EQ(hovered().back().id, 2);
    EXPECT_EQ(lit.withAlpha(juce::uint8(255)), juce::Colour(230, 26, 153)) << "the row under the pointer is lit";
}

// A menu shown while another is open, or from inside the hover callback,
// answers when the toolkit closes it; closing all answers 0 everywhere and
// no callback reaches a menu after it is gone.
TEST_F(PopupMenuWindow, AMenuShownWhileAnotherIsOpenOrFromTheHoverCallbackAnswers) {
    t_jpopupmenu *second = jpopupmenu_create();
    jpopupmenu_additem(second, 7, "Seven", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(second, 8, "Eight", nullptr, 0, 0, nullptr);
    struct Nested {
        t_jpopupmenu *menu;
        int answer = -1;
        int shows = 0;
    } nested{second};
    auto open_windows = [] {
        int n = 0;
        auto &desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); i++)
            if (auto *c = desktop.getComponent(i); c && c->getName() == "menu" && c->isShowing())
                n++;
        return n;
    };

    // While the first is open: the second chosen with keys, then the
    // first dismissed.
    int inner = -1;
    auto steps = std::make_unique<Steps>(std::vector<Steps::Step>{
        {[] { return open_menu_window() != nullptr; },
         [&] {
             auto show_second = std::make_unique<Steps>(std::vector<Steps::Step>{
                 {[&] { return open_windows() >= 2 || open_menu_window() != nullptr; },
                  [&] {
                      juce::Component *w = open_menu_window();
                      press(*w, juce::KeyPress::downKey);
                      press(*w, juce::KeyPress::downKey);
                      press(*w, juce::KeyPress::returnKey);
                  }}});
             show_second->start();
             inner = jpopupmenu_popup(second, {300, 300}, 0);
             show_second->stop();
         }},
        {[] { return true; }, [] { jpopupmenu_closeall(); }},
    });
    steps->start();
    const int outer = jpopupmenu_popup(menu_, {100, 100}, 0);
    steps->stop();
    EXPECT_TRUE(inner == 8 || inner == 0) << inner;
    EXPECT_EQ(outer, 0);
    EXPECT_EQ(open_windows(), 0);

    // From inside the hover callback the highlighting menu is in the
    // middle of its event: a menu shown there answers 0 at once, and
    // closing all from there closes the first menu once the callback has
    // returned.
    jpopupmenu_setitemcallback(
        [](void *data, const char *, int, int, int, int separator, void *) {
            auto *n = static_cast<Nested *>(data);
            if (separator || n->shows++ > 0)
                return;
            n->answer = jpopupmenu_popup(n->menu, {400, 200}, 0);
            jpopupmenu_closeall();
        },
        &nested);
    bool driven = false;
    const int first = with_menu([&] { return jpopupmenu_popup(menu_, {100, 100}, 0); },
                                [](juce::Component &w) { press(w, juce::KeyPress::downKey); }, &driven);
    EXPECT_TRUE(driven);
    EXPECT_EQ(nested.shows, 1);
    EXPECT_EQ(nested.answer, 0);
    EXPECT_EQ(first, 0) << "closed with the other";
    EXPECT_EQ(open_windows(), 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    jpopupmenu_destroy(second);
}

TEST_F(PopupMenuWindow, EachShowingPlacesTheWindowByItsRule) {
    juce::Rectangle<int> bounds;
    auto take = [&](juce::Component &w) {
        bounds = w.getScreenBounds();
        jpopupmenu_closeall();
    };
    int mw = 0, mh = 0;
    menu_->getSize(qor::popupmenu_options({500, 300, 1, 1}, juce::PopupMenu::Options::PopupDirection::downwards, 0), mw, mh);
    ASSERT_GT(mw, 0);
    ASSERT_GT(mh, 0);

    with_menu([&] { return jpopupmenu_popup(menu_, {120.4, 80.6}, 0); }, take);
    EXPECT_EQ(bounds.getTopLeft(), juce::Point<int>(120, 82)) << "under the 1 x 1 target";
    EXPECT_EQ(bounds.getWidth(), mw) << "the size query lays out as the window does";
    EXPECT_EQ(bounds.getHeight(), mh);

    with_menu([&] { return jpopupmenu_popup_leftofpt(menu_, {500, 300}, 0, 0); }, take);
    EXPECT_EQ(bounds.getRight(), 500);
    EXPECT_EQ(bounds.getY(), 300 - mh / 2);

    with_menu([&] { return jpopupmenu_popup_centered(menu_, {400, 400}, 0); }, take);
    EXPECT_EQ(bounds.getX(), 400);
    EXPECT_EQ(bounds.getY(), 400 - mh / 2);

    with_menu([&] { return jpopupmenu_popup_belowrect(menu_, {300.2, 200.7, 80, 20.4}, 0); }, take);
    EXPECT_EQ(bounds.getTopLeft(), juce::Point<int>(300, 221));

    // Near the bottom of the screen: upwards from the rect's top edge.
    with_menu([&] { return jpopupmenu_popup_aboverect(menu_, {300, 700, 60, 20}, 0); }, take);
    EXPECT_EQ(bounds.getBottom(), 700);
    EXPECT_EQ(bounds.getX(), 300);
}

TEST_F(PopupMenuWindow, TheAlternateSizeGivesLowerItems) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const auto options =
        qor::popupmenu_options({500, 300, 1, 1}, juce::PopupMenu::Options::PopupDirection::downwards, 0);
    menu_->getSize(options, w1, h1);
    juce::Rectangle<int> bounds;
    with_menu([&] { return jpopupmenu_popup_leftofpt(menu_, {600, 400}, 0, 1); },
              [&](juce::Component &w) {
                  bounds = w.getScreenBounds();
                  jpopupmenu_closeall();
              });
    menu_->getSize(options, w2, h2);
    EXPECT_LT(h2, h1) << "item height 1.3 times the font's";
    EXPECT_EQ(menu_->look.getItemPadding(), 5);
    EXPECT_EQ(bounds.getRight(), 600);
    EXPECT_EQ(bounds.getY(), 400 - h2 / 2);
}

TEST_F(PopupMenuWindow, TheUserSeesTheMenusColoursHighlightTickAndHeader) {
    jpopupmenu_clear(menu_);
    jpopupmenu_addheader(menu_, "HEADER");
    jpopupmenu_additem(menu_, 1, "First", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(menu_, 2, "Ticked", nullptr, 1, 0, nullptr);
    const jrgba text{0, 0, 0, 1}, bg{0.2, 0.8, 0.3, 1}, hitext{1, 1, 1, 1}, hibg{0.9, 0.1, 0.6, 1};
    const jrgba header{0, 0, 1, 1};
    jpopupmenu_setcolors(menu_, text, bg, hitext, hibg);
    jpopupmenu_setheadercolor(menu_, const_cast<jrgba *>(&header));
    const juce::Colour want_bg(51, 204, 77), want_hi(230, 26, 153);
    juce::Image shot;
    juce::Rectangle<int> header_row, first_row, ticked_row;
    with_menu([&] { return jpopupmenu_popup(menu_, {100, 100}, 0); },
              [&](juce::Component &w) {
                  press(w, juce::KeyPress::downKey); // highlights "First"
                  ASSERT_GE(w.getNumChildComponents(), 3);
                  header_row = w.getChildComponent(0)->getBounds();
                  first_row = w.getChildComponent(1)->getBounds();
                  ticked_row = w.getChildComponent(2)->getBounds();
                  ASSERT_TRUE(grab_.paint_now(w));
                  shot = grab_.pixels_of(w);
                  jpopupmenu_closeall();
              });
    ASSERT_TRUE(shot.isValid());
    EXPECT_EQ(shot.getPixelAt(first_row.getX() + 4, first_row.getCentreY()).withAlpha(juce::uint8(255)),
              want_hi)
        << "the highlighted row";
    EXPECT_EQ(shot.getPixelAt(ticked_row.getRight() - 4, ticked_row.getCentreY()).withAlpha(juce::uint8(255)),
              want_bg)
        << "the menu's background";
    auto inked = [&](juce::Rectangle<int> area, juce::Colour c) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); y++)
            for (int x = area.getX(); x < area.getRight(); x++) {
                const juce::Colour p = shot.getPixelAt(x, y);
                n += std::abs(p.getRed() - c.getRed()) < 40 && std::abs(p.getGreen() - c.getGreen()) < 40 &&
                     std::abs(p.getBlue() - c.getBlue()) < 40;
            }
        return n;
    };
    // The tick sits left of the text, in the text colour.
    const int margin = ticked_row.getHeight();
    EXPECT_GT(inked(ticked_row.withWidth(margin), juce::Colours::black), 3) << "a check mark";
    EXPECT_EQ(inked(first_row.withWidth(margin), juce::Colours::black), 0) << "no mark unticked";
    EXPECT_GT(inked(header_row, juce::Colours::blue), 3) << "the header in its colour";
}

TEST_F(PopupMenuWindow, TheDarkMenuKeepsItsLookWhenAssigned) {
    juce::PopupMenu plain;
    for (int i = 1; i <= 4; i++)
        plain.addItem(i, "Item " + juce::String(i));
    DarkStylePopupMenu dark(30);
    dark = plain;
    const auto options =
        qor::popupmenu_options({100, 100, 1, 1}, juce::PopupMenu::Options::PopupDirection::downwards, 0);
    int pw = 0, ph = 0, dw = 0, dh = 0;
    plain.getSize(options, pw, ph);
    dark.getSize(options, dw, dh);
    EXPECT_GT(dh, ph) << "its own 30-point items";
}

} // namespace
} // namespace qor::test
