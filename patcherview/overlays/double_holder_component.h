/*
** patcherview/overlays/double_holder_component.h
** Two components stacked in one place, one of them visible at a time
** (a drag list's tree list and its grid). The holder owns both.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DoubleHolderComponent : public juce::Component {
public:
    DoubleHolderComponent(juce::Component *first, juce::Component *second);
    // 0 shows the first, anything else the second.
    void showComponent(int which);
    int getShown() const { return shown_; }
    void resized() override;

private:
    std::unique_ptr<juce::Component> first_, second_;
    int shown_ = 0;
};
