#pragma once

// Menus under test: a menu's wait runs the message loop, so what drives
// the menu is posted before the showing call and runs inside that wait.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qor::test {

// The newest toolkit menu window that is showing, or null.
inline juce::Component *open_menu_window() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *c = desktop.getComponent(i); c && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

// Xlib's headers, when a test has them before this one, define KeyPress
// as a number.
#pragma push_macro("KeyPress")
#undef KeyPress

// Highlights the item of the menu's window that reads text, as the
// keyboard would, and answers whether there was one. A menu highlights
// the item under the server's pointer when it opens, and on the shared
// test display another binary may have left the pointer anywhere: keys
// counted from "no item" would then land elsewhere.
inline bool highlight_menu_item(juce::Component &menu, const juce::String &text) {
    for (auto *child : menu.getChildren())
        if (auto *handler = child->getAccessibilityHandler();
            handler && handler->getTitle() == text &&
            handler->getActions().invoke(juce::AccessibilityActionType::focus))
            return true;
    return false;
}

// Presses the keys in the menu's window as a user would from a menu with
// nothing highlighted: the first down key lands on the first item that can
// be chosen. The pointer's item is set aside first, as highlight_menu_item
// says why.
inline void press_menu_keys(juce::Component &menu, const std::vector<int> &keys) {
    std::size_t i = 0;
    if (!keys.empty() && keys[0] == juce::KeyPress::downKey)
        for (auto *child : menu.getChildren())
            if (auto *handler = child->getAccessibilityHandler();
                handler && (handler->getActions().contains(juce::AccessibilityActionType::press) ||
                            handler->getActions().contains(juce::AccessibilityActionType::showMenu))) {
                if (handler->getActions().invoke(juce::AccessibilityActionType::focus))
                    i = 1;
                break;
            }
    for (; i < keys.size(); i++)
        menu.getPeer()->handleKeyPress(juce::KeyPress(keys[i]));
}

// Highlights the item that reads text and chooses it with Return, as a
// person at the keyboard would; false when the menu has no such item.
inline bool choose_menu_item(juce::Component &menu, const juce::String &text) {
    if (!highlight_menu_item(menu, text))
        return false;
    menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    return true;
}

#pragma pop_macro("KeyPress")

// Runs drive with the menu's window once it is up, from inside the menu's
// wait, and answers what show answered. A menu that has not come up ten
// seconds on is dismissed rather than waited for (a count of looks would
// run out early on a fast machine while show waits on a timer); driven
// (when given) tells whether it came up, else that it did not is a test
// failure.
inline int with_menu(const std::function<int()> &show,
                     const std::function<void(juce::Component &)> &drive, bool *driven = nullptr) {
    // Shared with the looks still queued: a menu that closed by itself
    // before it was seen ends the wait while one is pending, and it then
    // finds the driver done rather than gone.
    struct Driver {
        std::function<void(juce::Component &)> drive;
        std::chrono::steady_clock::time_point bound =
            std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool ran = false, done = false;
        static void step(const std::shared_ptr<Driver> &self) {
            if (self->done)
                return;
            if (juce::Component *c = open_menu_window()) {
                self->ran = self->done = true;
                self->drive(*c);
            } else if (std::chrono::steady_clock::now() < self->bound) {
                juce::MessageManager::callAsync([self] { step(self); });
            } else {
                self->done = true;
                juce::PopupMenu::dismissAllActiveMenus();
            }
        }
    };
    auto driver = std::make_shared<Driver>();
    driver->drive = drive;
    juce::MessageManager::callAsync([driver] { Driver::step(driver); });
    const int answer = show();
    driver->done = true;
    if (driven)
        *driven = driver->ran;
    else
        EXPECT_TRUE(driver->ran) << "the menu never came up";
    return answer;
}

} // namespace qor::test
