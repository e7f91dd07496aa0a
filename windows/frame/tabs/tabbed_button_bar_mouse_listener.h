/*
** windows/frame/tabs/tabbed_button_bar_mouse_listener.h
** The context menu of a patcher window's tab bar: a press with the right
** button or the Control key on the bar itself (not on a tab) offers to
** show or hide the root patcher's own tab.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherTabbedComponent;

class TabbedButtonBarMouseListener : public juce::MouseListener {
public:
    TabbedButtonBarMouseListener(PatcherTabbedComponent &owner, juce::TabbedButtonBar &bar);
    ~TabbedButtonBarMouseListener() override;

    void mouseDown(const juce::MouseEvent &e) override;

    PatcherTabbedComponent &owner;
    juce::TabbedButtonBar &bar;
};
