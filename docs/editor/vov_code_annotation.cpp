/*
** docs/editor/vov_code_annotation.cpp
** Placing an annotation: the one-based line number used as a zero-based
** row is the row below the annotated line (the document clamps a row
** past its end to the end of its last row, so the last line's
** annotation sits on that line itself).
*/
#include "docs/editor/vov_code_annotation.h"

#include "docs/editor/vov_code_annotation_button_component.h"
#include "docs/editor/vov_code_annotation_line_component.h"

#include <algorithm>

VovCodeAnnotation::VovCodeAnnotation(VovCodeAnnotationComponent *owner, AnnotationType type,
                                     const juce::String &message, int line, int column)
    : owner_(owner), button_(std::make_unique<VovCodeAnnotationButtonComponent>(*this)),
      band_(std::make_unique<VovCodeAnnotationLineComponent>(*this)), type_(type), message_(message), line_(line),
      column_(column) {
    owner_->getEditor().addVovListener(this);
}

VovCodeAnnotation::~VovCodeAnnotation() { owner_->getEditor().removeVovListener(this); }

void VovCodeAnnotation::setDescription(const juce::String &description) {
    description_ = description;
    hasDescription_ = true;
}

void VovCodeAnnotation::updateComponents() {
    VovCodeEditorComponent &e = owner_->getEditor();
    const int first = e.getFirstLineOnScreen();
    const int last = std::min(first + e.getNumLinesOnScreen() + 1, e.getDocument().getNumLines());
    if (line_ <= first || line_ > last) {
        button_->setVisible(false);
        band_->setVisible(false);
        return;
    }
    button_->setVisible(true);
    band_->setVisible(true);
    const juce::CodeDocument::Position at(e.getDocument(), line_, 0);
    const juce::Rectangle<int> bounds = e.getCharacterBounds(at);
    const int x = e.getX() + bounds.getX();
    const int y = e.getY() + bounds.getY();
    band_->setBounds(x, y, e.getWidth() - x, bounds.getHeight());
    button_->setBounds(4, y, e.getLineHeight(), bounds.getHeight());
    button_->repaint();
    band_->repaint();
}
