/*
** graphics/lookandfeel/qor_look_and_feel.h
** The base of every look and feel of the application, in its least
** form: the toolkit's own drawing, under one class that the patcher
** canvas's and the pop-up menus' looks derive from.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QorLookAndFeel : public juce::LookAndFeel_V4 {
public:
    QorLookAndFeel();
    ~QorLookAndFeel() override;
};
