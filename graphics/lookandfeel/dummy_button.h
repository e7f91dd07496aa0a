/*
** graphics/lookandfeel/dummy_button.h
** A button that is there for the toolkit's sake only: it ignores the
** pointer, never clicks, even when asked to, and paints nothing. Toolbars
** get one as their overflow button so that none ever shows.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DummyButton : public juce::Button {
public:
    explicit DummyButton(const juce::String &name);

    void mouseMove(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    // A click asked for in code arrives here as a command message.
    void handleCommandMessage(int commandId) override;
    void paintButton(juce::Graphics &, bool isHighlighted, bool isDown) override;
};
