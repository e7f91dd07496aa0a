/*
** windows/frame/bars/close_button_box_listener.h
** The listener by which a close button speaks to the object that owns it:
** a click becomes the message "click" to that object.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CloseButtonBoxListener : public juce::Button::Listener {
public:
    explicit CloseButtonBoxListener(object *owner) : owner_(owner) {}

    object *getOwner() const { return owner_; }
    void buttonClicked(juce::Button *) override;

private:
    object *owner_;
};
