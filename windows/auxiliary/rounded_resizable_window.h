/*
** windows/auxiliary/rounded_resizable_window.h
** A resizable window drawn as a rounded rectangle in a colour its
** subclass chooses, its corner resizer kept inside the rounding.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RoundedResizableWindow : public juce::ResizableWindow {
public:
    using juce::ResizableWindow::ResizableWindow;

    static constexpr float cornerRadius = 15.0f;

    virtual juce::Colour getBackgroundColor() = 0;

    void paint(juce::Graphics &g) override;
    // The toolkit's layout, then the corner resizer 24 in from the
    // bottom-right corner, 18 by 18.
    void resized() override;
};
