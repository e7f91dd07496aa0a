/*
** patcherview/text/textfield_text_editor.h
** The editor of a box's text while it is edited. Keys go through the
** box's key filter first; Return and Tab commit unless the field wants
** them; text that arrives during a key event is typed character by
** character, so that a line break in it commits like Return.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;
class TextfieldComponent;

class TextfieldTextEditor : public juce::TextEditor {
public:
    TextfieldTextEditor(BoxComponent *box, TextfieldComponent *owner);
    ~TextfieldTextEditor() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void insertTextAtCaret(const juce::String &text) override;
    void textChanged() override;

    // The run of letters and digits that holds or ends at index.
    static juce::String getWordAtIndex(const juce::String &text, int index);

private:
    bool commitKey(const juce::KeyPress &original, const juce::KeyPress &key);
    void typeCharacters(const juce::String &text);

    BoxComponent *box_;
    TextfieldComponent *owner_;
    int reentry_ = 0;
};
