/*
** docs/editor/vov_code_annotation_button_component.h
** `VovCodeAnnotationButtonComponent`: an annotation's round "!" in the
** gutter; a click shows or hides the message band.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VovCodeAnnotation;

class VovCodeAnnotationButtonComponent : public juce::Component {
public:
    explicit VovCodeAnnotationButtonComponent(VovCodeAnnotation &annotation);
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    bool isMessageShown() const { return messageShown_; }

private:
    VovCodeAnnotation &annotation_;
    bool messageShown_ = true;
};
