/*
** dataview/table/table_header_caption_component.h
** The caption window shown above a table column's header: the hint in
** the toolbar's colours, bold system font at 12 points.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TableHeaderCaptionComponent : public juce::Component {
public:
    explicit TableHeaderCaptionComponent(const juce::String &text);

    void paint(juce::Graphics &g) override;
    const juce::String &getText() const { return text; }

    // The caption's font, which its width is measured in.
    static juce::Font captionFont();

private:
    juce::String text;
};
