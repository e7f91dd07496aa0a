/*
** patcherview/text/auto_completion_content_comp.h
** The completion pop-up's content: its list above a description area of
** 60 pixels, or the list alone while no description is shown. The
** description is a markup view whose "object" links open reference pages
** when the documentation layer gives one, else plain text.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AutoCompletionContentComp : public juce::Component {
public:
    // The list is the pop-up's; the description view is this one's.
    explicit AutoCompletionContentComp(juce::Component *list);
    ~AutoCompletionContentComp() override;

    void setShowDescription(bool show);
    bool getShowDescription() const { return showDescription_; }
    void setDescriptionText(const juce::String &text);
    juce::Component *getDescriptionView() const { return markup_.get(); }
    // The plain text shown while no markup view is there.
    juce::String getPlainDescription() const;

    void resized() override;
    void paint(juce::Graphics &g) override;

    static constexpr int descriptionHeight = 60;

private:
    juce::Component *list_;
    std::unique_ptr<juce::Component> markup_;
    bool plain_ = false;
    bool showDescription_ = false;
};
