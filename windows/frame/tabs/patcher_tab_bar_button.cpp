/*
** windows/frame/tabs/patcher_tab_bar_button.cpp
** A patcher window's tab button: the toolkit's tab, except the "?" tab,
** which answers on the press with its menu rather than on the release
** with a page.
*/
#include "windows/frame/tabs/patcher_tab_bar_button.h"

#include "windows/frame/tabs/patcher_tabbed_component.h"

PatcherTabBarButton::PatcherTabBarButton(const juce::String &name, juce::TabbedButtonBar &bar,
                                         PatcherTabbedComponent &tabs)
    : juce::TabBarButton(name, bar), isdocumentation(name == "?"), owner(tabs) {
    if (isdocumentation)
        setTriggeredOnMouseDown(true);
}

void PatcherTabBarButton::clicked(const juce::ModifierKeys &mods) {
    if (isdocumentation)
        owner.showSeeAlsoMenu(this, getButtonText());
    else
        juce::TabBarButton::clicked(mods);
}
