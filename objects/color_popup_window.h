/*
** objects/color_popup_window.h
** The window of the least colour pop-up: a colour selector with alpha in
** a borderless window on top, beside the rectangle it is shown for. A
** press in it begins an edit, each colour it shows while pressed is a
** change, the release ends the edit; Escape, Return or a press outside it
** hides it. Colours are the toolkit's ARGB colours. Main thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class ColorPopupWindow : public juce::Component, private juce::ChangeListener {
public:
    ColorPopupWindow();
    ~ColorPopupWindow() override;

    // Shows it with colour beside the screen rectangle, on the side with room.
    void showBeside(juce::Rectangle<int> screenArea, juce::Colour colour);
    void hide();
    juce::ColourSelector &getSelector() { return selector_; }

    std::function<void()> onEditBegan;
    std::function<void(juce::Colour)> onColourChanged;
    std::function<void()> onEditEnded;
    std::function<void()> onHiding;

    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    // Heard for every press of the program while shown (a global listener).
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    juce::ColourSelector selector_;
    bool pressed_ = false;
    bool quiet_ = false; // while the shown colour is set from outside
};
