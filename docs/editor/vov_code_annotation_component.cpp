/*
** docs/editor/vov_code_annotation_component.cpp
** The annotation holder: it lays the editor over its whole bounds and
** re-places every annotation after a resize or a font change.
** Annotations go before the editor they listen to.
*/
#include "docs/editor/vov_code_annotation_component.h"

#include "docs/editor/vov_code_annotation.h"
#include "windows/menubar/jm.h"

#include "qor/dictionary.h"
#include "qor/symbol.h"

// Holds one editor with the annotations laid over it, and turns error dictionaries into
// annotations. Positions flow from the editor: it gets its bounds first, then each annotation
// works out its row from them. Buttons and bands are children of this component, not of the
// editor, so their coordinates include the editor's offset.
VovCodeAnnotationComponent::VovCodeAnnotationComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser)
    : editor_(std::make_unique<VovCodeEditorComponent>(document, tokeniser)) {
    addAndMakeVisible(*editor_);
    editor_->setCommandManager(jm_getcommandmanager());
    resized();
    editor_->addVovListener(this);
}

VovCodeAnnotationComponent::~VovCodeAnnotationComponent() {
    editor_->removeVovListener(this);
    // Each annotation's destructor reaches the editor through getEditor() to stop listening, so
    // resetting the editor first would leave it a null reference.
    annotations_.clear();
    editor_.reset();
}

void VovCodeAnnotationComponent::resized() {
    editor_->setBounds(getLocalBounds());
    for (VovCodeAnnotation *a : annotations_)
        a->updateComponents();
}

void VovCodeAnnotationComponent::codeEditorFontChanged() {
    resized();
    repaint();
}

VovCodeAnnotation *VovCodeAnnotationComponent::addAnnotation(AnnotationType type, const juce::String &message,
                                                             int line, int column) {
    // The array owns the annotation; the returned pointer is valid until clearAnnotations() or the
    // holder's destruction.
    auto *a = annotations_.add(new VovCodeAnnotation(this, type, message, line, column));
    // Both parts are added hidden, and updateComponents() shows them if their row is on screen.
    addChildComponent(a->getButton());
    addChildComponent(a->getBand());
    a->updateComponents();
    return a;
}

void VovCodeAnnotationComponent::clearAnnotations() { annotations_.clear(); }

bool VovCodeAnnotationComponent::isInActiveWindow() const {
    auto *window = findParentComponentOfClass<juce::TopLevelWindow>();
    return window && window->isActiveWindow();
}

VovCodeAnnotation *annotation_component_add_annotation_to_editor(VovCodeAnnotationComponent *component,
                                                                 dictionary *record) {
    if (!component || !record)
        return nullptr;
    symbol *type = gensym("");
    qlong line = 1;
    qlong column = -1;
    const char *message = "";
    const char *description = nullptr;
    dictionary_getsym(record, gensym("type"), &type);
    dictionary_getlong(record, gensym("line"), &line);
    dictionary_getlong(record, gensym("col"), &column);
    dictionary_getstring(record, gensym("msg"), &message);
    dictionary_getstring(record, gensym("description"), &description);
    // A type other than "warning", a missing one included, counts as an error.
    const AnnotationType kind = type == gensym("warning") ? annotationWarning : annotationError;
    VovCodeAnnotation *a = component->addAnnotation(kind, juce::String::fromUTF8(message ? message : ""),
                                                    int(line), int(column));
    // setDescription() makes the description win even when it is empty, so an empty one is skipped
    // to keep the message visible.
    if (description && description[0]) {
        a->setDescription(juce::String::fromUTF8(description));
        // The annotation was already placed with its message; this repaints it with the
        // description.
        a->updateComponents();
    }
    return a;
}
