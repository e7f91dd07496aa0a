/*
** patcherview/view/qor_tooltip_window.cpp
** The tooltip window's delay and placement by client.
*/
#include "patcherview/view/qor_tooltip_window.h"

// Each tip query records the component and its client and sets the delay; placing the tip then
// reads that client back to adjust the usual bounds.
QorTooltipWindow::QorTooltipWindow(int defaultDelay)
    : juce::TooltipWindow(nullptr, defaultDelay), default_delay_(defaultDelay),
      current_delay_(defaultDelay), look_(*this) {
    setLookAndFeel(&look_);
}

// look_ is destroyed before the base class, which must not be left pointing at it.
QorTooltipWindow::~QorTooltipWindow() { setLookAndFeel(nullptr); }

juce::String QorTooltipWindow::getTipFor(juce::Component &c) {
    component_ = &c;
    client_ = dynamic_cast<QorTooltipClient *>(&c);
    const int asked = client_ ? client_->getDelayBeforeTipAppears() : 0;
    // With a default of 700, an answer of 0 or less gives 700, and 200 gives 200.
    current_delay_ = asked > 0 ? asked : default_delay_;
    setMillisecondsBeforeTipAppears(current_delay_);
    return juce::TooltipWindow::getTipFor(c);
}

juce::Rectangle<int> QorTooltipWindow::Look::getTooltipBounds(const juce::String &text,
                                                              juce::Point<int> position,
                                                              juce::Rectangle<int> area) {
    juce::Rectangle<int> bounds = QorLookAndFeel::getTooltipBounds(text, position, area);
    // Null once the component is deleted, so a dangling client_ is not called.
    if (QorTooltipClient *client = owner_.getClient())
        client->updateTooltipBounds(text, position, area, bounds);
    return bounds;
}
