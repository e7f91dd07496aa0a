/*
** windows/frame/tabs/patcher_tab_bar_button.h
** A tab of a patcher window's tab bar. The documentation tab, titled
** "?", is no page: a press on it opens the documentation menu at once
** and never selects it.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherTabbedComponent;

class PatcherTabBarButton : public juce::TabBarButton {
public:
    PatcherTabBarButton(const juce::String &name, juce::TabbedButtonBar &bar,
                        PatcherTabbedComponent &owner);

    void clicked(const juce::ModifierKeys &mods) override;

    bool isdocumentation;
    PatcherTabbedComponent &owner;
};
