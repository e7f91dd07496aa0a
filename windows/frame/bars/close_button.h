/*
** windows/frame/bars/close_button.h
** A small round button with a cross (the find bar's "Done", the
** completion list's, the "closebutton" box's): it never takes the
** keyboard focus, and a click neither grabs the focus nor brings it to the
** front. An owner object given with setOwner hears each click as "click"
** and lends the button its "bgcolor" (the disc) and "color" (the cross);
** without one the button is drawn in the theme's colours whatever colours
** its user offers.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CloseButtonBoxListener;

class CloseButton : public juce::Button {
public:
    explicit CloseButton(const juce::String &name);
    ~CloseButton() override;

    // Only repaints: the look follows the owner or the theme.
    void setColours(juce::Colour normal, juce::Colour over, juce::Colour down);
    // A new listener for the object takes the place of the old one.
    void setOwner(object *owner);

protected:
    void paintButton(juce::Graphics &, bool highlighted, bool down) override;

private:
    std::unique_ptr<CloseButtonBoxListener> owner_;
};
