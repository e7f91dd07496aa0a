/*
** windows/frame/bars/close_button_box_listener.cpp
** A close button's click handed to its owner object.
*/
#include "windows/frame/bars/close_button_box_listener.h"

#include "qor/message.h"
#include "qor/symbol.h"

void CloseButtonBoxListener::buttonClicked(juce::Button *) {
    if (owner_)
        object_method(owner_, gensym("click"));
}
