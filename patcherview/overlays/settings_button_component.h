/*
** patcherview/overlays/settings_button_component.h
** A small button drawn as a downward triangle that tells its listener
** when it is pressed: the magnifier's way to its settings menu.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SettingsButtonComponentListener {
public:
    virtual ~SettingsButtonComponentListener() = default;
    virtual void settingsButtonClicked() = 0;
};

class SettingsButtonComponent : public juce::Component {
public:
    explicit SettingsButtonComponent(SettingsButtonComponentListener *listener);
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    SettingsButtonComponentListener *listener_;
};
