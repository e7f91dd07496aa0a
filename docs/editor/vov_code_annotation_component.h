/*
** docs/editor/vov_code_annotation_component.h
** `VovCodeAnnotationComponent`: the holder of one code editor and the
** owner's error annotations over it, each a "!" button in the gutter and
** a band across a text row. The error record is a dictionary of "type"
** ("warning" or an error), "line" (from 1), "col", "msg" and
** "description" (shown instead of "msg" when not empty). Main thread.
*/
#pragma once

#include "docs/editor/vov_code_editor_component.h"

#include "qor/dictionary.h"
#include "qor/types.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class VovCodeAnnotation;

enum AnnotationType { annotationError = 0, annotationWarning = 1 };

class VovCodeAnnotationComponent : public juce::Component, public VovCodeEditorComponent::VovListener {
public:
    VovCodeAnnotationComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~VovCodeAnnotationComponent() override;

    void resized() override;
    void codeEditorFirstLineChanged() override {}
    void codeEditorFontChanged() override;

    VovCodeAnnotation *addAnnotation(AnnotationType type, const juce::String &message, int line, int column);
    // Every annotation at once; there is no removing a single one.
    void clearAnnotations();
    int getNumAnnotations() const { return annotations_.size(); }
    VovCodeAnnotation *getAnnotation(int index) const { return annotations_[index]; }

    bool isInActiveWindow() const;
    VovCodeEditorComponent &getEditor() const { return *editor_; }

private:
    std::unique_ptr<VovCodeEditorComponent> editor_;
    juce::OwnedArray<VovCodeAnnotation> annotations_;
};

// The one entry by which owners add an error record; the dictionary is
// only read.
VovCodeAnnotation *annotation_component_add_annotation_to_editor(VovCodeAnnotationComponent *component,
                                                                 dictionary *record);
