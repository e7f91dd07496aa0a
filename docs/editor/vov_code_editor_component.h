/*
** docs/editor/vov_code_editor_component.h
** `VovCodeEditorComponent`: the toolkit's code editor with the system's
** keys (paste through the owner object, Cmd+Return to evaluate, Escape
** telling the owner's find bar), automatic indentation after Return,
** theme colours, and listeners told at paint time that the first visible
** line or the font changed. Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_extra/juce_gui_extra.h>

class VovCodeEditorComponent : public juce::CodeEditorComponent, public juce::ChangeBroadcaster {
public:
    // Told by the editor; each does nothing unless overridden.
    class VovListener {
    public:
        virtual ~VovListener() = default;
        virtual void evaluate() {}
        virtual void codeEditorFirstLineChanged() {}
        virtual void codeEditorFontChanged() {}
    };

    // The selection colour while the keyboard focus is elsewhere (our own
    // id beside the toolkit's).
    static constexpr int unfocusedHighlightColourId = 0x1004506;
    static constexpr int caretColourId = 0x1000204;

    VovCodeEditorComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~VovCodeEditorComponent() override;

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    // Return inserts its line break through insertNewLine.
    void handleReturnKey() override;
    void insertNewLine(const juce::String &lineBreakText);

    // Every character of the caret's line from the caret on, its line
    // break included, is white space.
    bool whitespaceUntilEnd() const;
    // The clipboard's text at the caret (compressed patcher text
    // inflated), replacing the selection.
    void handlePaste();
    // The selection to and the text from the program's clipboard, which
    // pasting reads; cut and copy do nothing without a selection.
    bool hasSelection() const { return isHighlightActive(); }
    void copySelection();
    void cutSelection();
    void pastePlainText();
    void updateColors();
    bool isInActiveWindow() const;

    // No duplicates, never null; told newest first.
    void addVovListener(VovListener *listener);
    void removeVovListener(VovListener *listener);

    void setOwner(object *owner) { owner_ = owner; }
    object *getOwner() const { return owner_; }
    juce::CodeTokeniser *getTokeniser() const { return tokeniser_; }

private:
    template <class F> void tell(F f);

    object *owner_ = nullptr;
    juce::CodeTokeniser *tokeniser_;
    juce::Array<VovListener *> listeners_;
    int lastFirstLine_ = 0;
    juce::Font lastFont_;
    juce::Colour focusedHighlight_;
};
