/*
** docs/markup/markup_component.h
** The holder of a hypertext view that a markup box places in a patcher
** view (and the completion list in its description line): the view,
** optionally inside a vertically scrolling viewport, over a background
** colour, its activated links sent to an owning object as "action".
*/
#pragma once

#include "docs/markup/hypertext_component.h"
#include "docs/markup/layout.h"

#include "qor/types.h"

#include <memory>

class MarkupComponent : public juce::Component, public HypertextComponent::Listener {
public:
    MarkupComponent(object *owner, bool withViewport);
    ~MarkupComponent() override;

    void setBorderSize(int n);
    int getBorderSize() const { return borderSize_; }
    void setBackgroundColor(juce::Colour colour);
    juce::Colour getBackgroundColor() const { return background_; }
    HypertextComponent *getLayout() { return view_.get(); }
    juce::Viewport *getViewport() { return viewport_.get(); }
    object *getOwner() const { return owner_; }
    // The fonts the passes into this component made: making one looks its
    // typeface up, which costs more than all the rest of a piece.
    std::vector<_layoutfonts::Entry> &getMadeFonts() { return madeFonts_; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void linkClicked(HypertextComponent *view, juce::String &target) override;

private:
    object *owner_;
    // The viewport goes after the view it shows (members die in reverse).
    std::unique_ptr<HypertextComponent> view_;
    int borderSize_ = 2;
    std::unique_ptr<juce::Viewport> viewport_;
    juce::Colour background_{juce::Colours::transparentBlack};
    std::vector<_layoutfonts::Entry> madeFonts_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MarkupComponent)
};
