/*
** dataview/table/cells/info_button_component.h
** The small information button shown over the cell under the pointer in
** columns that offer one. It waits a moment before it shows, so that a
** pointer passing over the table does not make buttons blink; the pointer
** over it shows the cell's description in a bubble below it.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataViewComponent;
class MyBubbleMessageComponent;

class InfoButtonComponent : public juce::Component, private juce::Timer {
public:
    // bounds: where it goes on the screen.
    InfoButtonComponent(DataViewComponent &owner, juce::Rectangle<int> screenBounds, juce::Colour letter,
                        juce::Colour fill);
    ~InfoButtonComponent() override;

    void setCell(void *section, int row, int column);
    bool isForCell(void *section, int row, int column) const;
    void startWaiting(int milliseconds) { startTimer(milliseconds); }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    // Shows the cell's clue below the button; nothing for a cell without.
    void showBubble();

    MyBubbleMessageComponent *getBubble() const;

private:
    void timerCallback() override;
    void deleteBubble();

    DataViewComponent &owner_;
    juce::Colour letter_, fill_;
    void *section_ = nullptr;
    int row_ = -1, column_ = -1;
    juce::Component::SafePointer<juce::Component> bubble_;
};
