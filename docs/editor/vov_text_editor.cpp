/*
** docs/editor/vov_text_editor.cpp
** The text editor's document, tokeniser choice and dirty state.
*/
#include "docs/editor/vov_text_editor.h"

#include "docs/editor/expr_code_tokeniser.h"
#include "docs/editor/js_code_tokeniser.h"
#include "docs/editor/qor_c_plus_plus_code_tokeniser.h"
#include "docs/editor/qor_lua_code_tokeniser.h"

#include "qor/attr.h"
#include "qor/symbol.h"

// Holds one editable text and mirrors its changed state into the owner's "dirty" attribute.
// Insertions and deletions reach codeDocumentChanged through the listener added here; it drops the
// cached text and compares the document with its save point. The annotation component keeps
// working with the document and the raw tokeniser pointer it is given, so the tokeniser is made
// first and destroyed last. setText and normalize replace the content and therefore pass through
// the same notices.
VovTextEditor::VovTextEditor(object *owner)
    : owner_(owner), tokeniser_(createTokeniserFromType(owner)),
      annotations_(std::make_unique<VovCodeAnnotationComponent>(document_, tokeniser_.get())) {
    // Text is LF on this platform: Return inserts LF and saving writes it.
    document_.setNewLineCharacters("\n");
    annotations_->getEditor().setOwner(owner);
    document_.addListener(this);
}

// The editor goes before the tokeniser and the document it reads.
VovTextEditor::~VovTextEditor() {
    document_.removeListener(this);
    annotations_.reset();
    tokeniser_.reset();
}

// The caller owns the result. Symbols are compared by pointer, which works because gensym gives
// one symbol for one spelling; ".CPP" would not match.
juce::CodeTokeniser *VovTextEditor::createTokeniserFromType(object *owner) {
    symbol *syntax = owner ? object_attr_getsym(owner, gensym("syntax")) : nullptr;
    if (!syntax)
        return nullptr;
    if (syntax == gensym(".cpp"))
        return new QorCPlusPlusCodeTokeniser;
    if (syntax == gensym(".js"))
        return new JSCodeTokeniser;
    if (syntax == gensym(".yezexpr"))
        return new ExprCodeTokeniser;
    if (syntax == gensym(".lua"))
        return new QorLuaCodeTokeniser;
    return nullptr;
}

const juce::String &VovTextEditor::getText() {
    if (!textKept_) {
        text_ = document_.getAllContent();
        textKept_ = true;
    }
    return text_;
}

void VovTextEditor::codeDocumentChanged() {
    textKept_ = false;
    if (owner_)
        object_attr_setchar(owner_, gensym("dirty"), document_.hasChangedSinceSavePoint() ? 1 : 0);
}

void VovTextEditor::setText(const juce::String &text, bool markSaved) {
    document_.replaceAllContent(text);
    if (markSaved) {
        // Replacing the text has already marked the owner dirty through the listener. Setting the
        // save point sends no such notice, so "dirty" is cleared by hand below.
        document_.clearUndoHistory();
        document_.setSavePoint();
        if (owner_)
            object_attr_setchar(owner_, gensym("dirty"), 0);
    }
    setCaretPosition(0);
}

void VovTextEditor::normalize() {
    // CR LF must go first: replacing lone CR first would turn one CR LF into two line feeds.
    const juce::String text = document_.getAllContent().replace("\r\n", "\n").replace("\r", "\n");
    document_.replaceAllContent(text);
    setCaretPosition(0);
}

void VovTextEditor::setCaretPosition(int characterIndex) {
    getCodeEditor().moveCaretTo(juce::CodeDocument::Position(document_, characterIndex), false);
}
