/*
** docs/editor/vov_code_annotation.h
** `VovCodeAnnotation`: one error or warning of the owner, shown as a "!"
** button in the gutter and a message band across the row below the
** annotated line, placed again whenever the editor's first visible row
** or font changes. Its message starts shown; the button toggles it.
*/
#pragma once

#include "docs/editor/vov_code_annotation_component.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class VovCodeAnnotationButtonComponent;
class VovCodeAnnotationLineComponent;

class VovCodeAnnotation : public VovCodeEditorComponent::VovListener {
public:
    VovCodeAnnotation(VovCodeAnnotationComponent *owner, AnnotationType type, const juce::String &message,
                      int line, int column);
    ~VovCodeAnnotation() override;

    void codeEditorFirstLineChanged() override { updateComponents(); }
    void codeEditorFontChanged() override { updateComponents(); }
    // Places both components at row `line`, or hides them when that row
    // is not on screen.
    void updateComponents();

    void setDescription(const juce::String &description);
    // The description when one was set, else the message.
    const juce::String &shownText() const { return hasDescription_ ? description_ : message_; }

    VovCodeAnnotationComponent &getOwner() const { return *owner_; }
    VovCodeAnnotationButtonComponent &getButton() const { return *button_; }
    VovCodeAnnotationLineComponent &getBand() const { return *band_; }
    AnnotationType getType() const { return type_; }
    const juce::String &getMessage() const { return message_; }
    int getLine() const { return line_; }
    int getColumn() const { return column_; }

private:
    VovCodeAnnotationComponent *owner_;
    std::unique_ptr<VovCodeAnnotationButtonComponent> button_;
    std::unique_ptr<VovCodeAnnotationLineComponent> band_;
    AnnotationType type_;
    juce::String message_;
    juce::String description_;
    bool hasDescription_ = false;
    int line_;
    int column_;
};
