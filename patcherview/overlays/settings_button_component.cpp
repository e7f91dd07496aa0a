/*
** patcherview/overlays/settings_button_component.cpp
** The settings button: a triangle in "toolbar_enabled_off", pointing down.
*/
#include "patcherview/overlays/settings_button_component.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/symbol.h"

// Paints a triangle scaled to its bounds and passes each press to a listener it does not own,
// which must outlive it or be null.
SettingsButtonComponent::SettingsButtonComponent(SettingsButtonComponentListener *listener)
    : listener_(listener) {}

void SettingsButtonComponent::paint(juce::Graphics &g) {
    juce::Colour ink(0xff808080);
    jcolor_getjucecolor(gensym("toolbar_enabled_off"), ink);
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path triangle;
    triangle.addTriangle(0.2f * w, 0.3f * h, 0.8f * w, 0.3f * h, 0.5f * w, 0.7f * h);
    g.setColour(ink);
    g.fillPath(triangle);
}

void SettingsButtonComponent::mouseDown(const juce::MouseEvent &) {
    // Acts on the press, not the release. Nothing follows the call, since the listener may run a
    // menu during which this button is destroyed.
    if (listener_)
        listener_->settingsButtonClicked();
}
