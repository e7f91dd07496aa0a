/*
** docs/editor/vov_code_annotation_line_component.h
** `VovCodeAnnotationLineComponent`: an annotation's translucent band
** across a text row, its message right-justified after the row's text.
** It takes no pointer events: clicks reach the editor beneath.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VovCodeAnnotation;

class VovCodeAnnotationLineComponent : public juce::Component {
public:
    explicit VovCodeAnnotationLineComponent(VovCodeAnnotation &annotation);
    bool hitTest(int, int) override { return false; }
    void paint(juce::Graphics &g) override;
    // Where the message may start: past the annotated line's text (tabs
    // expanded) and two characters more.
    int textStart() const;

private:
    VovCodeAnnotation &annotation_;
};
