/*
** patcherview/view/qor_tooltip_window.h
** The program's one tooltip window. For a client that chooses its own
** delay and placement (QorTooltipClient) it waits that long and lets the
** client move the tip after the usual placement; other clients get the
** window's default delay and the look and feel's placement.
*/
#pragma once

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "graphics/lookandfeel/qor_tooltip_client.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QorTooltipWindow : public juce::TooltipWindow {
public:
    // defaultDelay in milliseconds, used when a client answers 0.
    explicit QorTooltipWindow(int defaultDelay);
    ~QorTooltipWindow() override;

    juce::String getTipFor(juce::Component &c) override;

    // The client whose tip was asked last; null for a plain one.
    QorTooltipClient *getClient() const { return component_ ? client_ : nullptr; }
    int getDefaultDelay() const { return default_delay_; }
    int getCurrentDelay() const { return current_delay_; }

private:
    // Places tips as the program's look and feel does, then lets the
    // window's client move them.
    class Look : public QorLookAndFeel {
    public:
        explicit Look(QorTooltipWindow &owner) : owner_(owner) {}
        juce::Rectangle<int> getTooltipBounds(const juce::String &text, juce::Point<int> position,
                                              juce::Rectangle<int> area) override;

    private:
        QorTooltipWindow &owner_;
    };

    // The client is a component that may go while its tip is pending.
    juce::Component::SafePointer<juce::Component> component_;
    QorTooltipClient *client_ = nullptr;
    int default_delay_;
    int current_delay_;
    Look look_;
};
