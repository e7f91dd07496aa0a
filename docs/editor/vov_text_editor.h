/*
** docs/editor/vov_text_editor.h
** `VovTextEditor`: one editable text for an owner object: the document,
** the tokeniser the owner's "syntax" names, and the annotation component
** holding the code editor. It keeps the owner's "dirty" attribute equal
** to whether the document differs from its save point. Not a component.
*/
#pragma once

#include "docs/editor/vov_code_annotation_component.h"

#include "qor/types.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class VovTextEditor : public juce::CodeDocument::Listener {
public:
    explicit VovTextEditor(object *owner);
    ~VovTextEditor() override;

    // The tokeniser for the owner's "syntax": ".cpp", ".js", ".yezexpr",
    // ".lua"; null (plain text) for anything else or no owner.
    static juce::CodeTokeniser *createTokeniserFromType(object *owner);

    // The whole text replaced; with markSaved the undo history is cleared,
    // the save point set and the owner clean. The caret goes to the start.
    void setText(const juce::String &text, bool markSaved);
    // CR LF and lone CR become LF; the save point stays where it was.
    void normalize();
    void setCaretPosition(int characterIndex);

    juce::CodeDocument &getDocument() { return document_; }
    // The whole text, kept between edits (a search reads it often).
    const juce::String &getText();
    VovCodeAnnotationComponent &getAnnotationComponent() const { return *annotations_; }
    VovCodeEditorComponent &getCodeEditor() const { return annotations_->getEditor(); }
    object *getOwner() const { return owner_; }

    void codeDocumentTextInserted(const juce::String &, int) override { codeDocumentChanged(); }
    void codeDocumentTextDeleted(int, int) override { codeDocumentChanged(); }

private:
    void codeDocumentChanged();

    object *owner_;
    juce::CodeDocument document_;
    std::unique_ptr<juce::CodeTokeniser> tokeniser_;
    std::unique_ptr<VovCodeAnnotationComponent> annotations_;
    juce::String text_;
    bool textKept_ = false;
};
