// Pop-up menus shown in real windows on the test's own X server: where
// each showing places the window, the items chosen with keys through
// the window's peer, the hover callback hearing each
// highlighted item, closing every menu, and the pixels a user sees.
#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "support/boot.h"
#include "support/window_grab.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qor::test {
namespace {

juce::Component *open_menu_window() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *c = desktop.getComponent(i); c && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

// Runs drive with the menu's window once it is up, from inside the menu's
// wait, and answers what the showing answered. A menu that never comes up
// is dismissed rather than waited for.
int with_menu(const std::function<int()> &show, const std::function<void(juce::Component &)> &drive,
              bool *driven = nullptr) {
    struct Driver {
        std::function<void(juce::Component &)> drive;
        int tries = 0;
        bool ran = false;
        void step() {
            if (juce::Component *c = open_menu_window()) {
                ran = true;
                drive(*c);
            } else if (++tries < 20000) {
                juce::MessageManager::callAsync([this] { step(); });
            } else {
                juce::PopupMenu::dismissAllActiveMenus();
            }
        }
    } driver{drive};
    juce::MessageManager::callAsync([&driver] { driver.step(); });
    const int answer = show();
    if (driven)
        *driven = driver.ran;
    else
        EXPECT_TRUE(driver.ran) << "the menu never came up";
    return answer;
}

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
