/*
** patcherview/overlays/patcher_component_disable_screen.h
** A pale veil over a disabled canvas that takes every click, following
** the canvas's size.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherComponentDisableScreen : public juce::Component, public juce::ComponentListener {
public:
    explicit PatcherComponentDisableScreen(PatcherComponent *canvas);
    ~PatcherComponentDisableScreen() override;
    void paint(juce::Graphics &g) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

private:
    PatcherComponent *canvas_;
};
