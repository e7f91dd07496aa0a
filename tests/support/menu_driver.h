#pragma once

// Menus under test: a menu's wait runs the message loop, so what drives
// the menu is posted before the showing call and runs inside that wait.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor::test {

// The newest toolkit menu window that is showing, or null.
inline juce::Component *open_menu_window() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *c = desktop.getComponent(i); c && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

// Runs drive with the menu's window once it is up, from inside the menu's
// wait, and answers what show answered. A menu that never comes up is
// dismissed rather than waited for; driven (when given) tells whether it
// came up, else that it did not is a test failure.
inline int with_menu(const std::function<int()> &show,
                     const std::function<void(juce::Component &)> &drive, bool *driven = nullptr) {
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

} // namespace qor::test
