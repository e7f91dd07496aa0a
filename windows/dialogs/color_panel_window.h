/*
** windows/dialogs/color_panel_window.h
** ColorPanelWindow: the floating colour panel, the toolkit's colour
** selector in a window of our own, with the alpha slider when asked.
** It hands every change the user makes, and its closing, to a callback,
** and goes when the toolkit shuts down.
*/
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace qor {

class ColorPanelWindow : public juce::DocumentWindow,
                         public juce::DeletedAtShutdown,
                         private juce::ChangeListener {
public:
    ColorPanelWindow();
    ~ColorPanelWindow() override;

    std::function<void(juce::Colour)> onColourChanged;
    std::function<void()> onClosing;

    /* Shows the colour without reporting it back. */
    void setColour(juce::Colour colour);
    /* The selector offers the alpha slider exactly when asked. */
    void setShowsAlpha(bool alpha);
    juce::ColourSelector &selector() { return *colourSelector; }

    void closeButtonPressed() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void makeSelector(bool alpha);

    juce::ColourSelector *colourSelector = nullptr;
    bool showsAlpha = false;
};

} // namespace qor
