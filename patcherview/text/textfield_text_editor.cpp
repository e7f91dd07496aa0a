/*
** patcherview/text/textfield_text_editor.cpp
** Keys, clicks and insertions in the editor of a box's text.
*/
#include "patcherview/text/textfield_text_editor.h"

#include "patcher/undo/moniker.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/text/textfield_component.h"

#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/textfield.h"

namespace {

using juce::KeyPress;

bool is_key(const KeyPress &k, int code) { return k.getKeyCode() == code; }

// With no event context at all this answers false, so insertions outside a key event are not
// treated as typing.
bool in_key_event() {
    const eventcontext *c = eventcontext_get();
    return c && c->kind == EVENTCONTEXT_UI && c->variant == EVENTCONTEXT_VARIANT_KEYBOARD;
}

// What typing a character would have pressed: line breaks as Return,
// space and tab as their keys, anything else as its upper-case form.
KeyPress key_for(juce::juce_wchar c) {
    if (c == 13 || c == 10)
        return KeyPress(KeyPress::returnKey, juce::ModifierKeys(), c);
    if (c == 32)
        return KeyPress(KeyPress::spaceKey, juce::ModifierKeys(), c);
    if (c == 9)
        return KeyPress(KeyPress::tabKey, juce::ModifierKeys(), c);
    // The character itself keeps its case: 'a' gives key code 'A' with text character 'a', so what
    // gets typed is still 'a'.
    return KeyPress(int(juce::CharacterFunctions::toUpperCase(c)), juce::ModifierKeys(), c);
}

} // namespace

TextfieldTextEditor::TextfieldTextEditor(BoxComponent *box, TextfieldComponent *owner)
    : box_(box), owner_(owner) {}

TextfieldTextEditor::~TextfieldTextEditor() = default;

void TextfieldTextEditor::mouseEnter(const juce::MouseEvent &e) {
    juce::TextEditor::mouseEnter(e);
    if (PatcherComponent *canvas = box_->getCanvas())
        canvas->freeInspectorButtonIfSafe();
}

void TextfieldTextEditor::mouseDown(const juce::MouseEvent &e) {
    // The base class goes first because it moves the caret to the click, and the caret is read
    // below.
    juce::TextEditor::mouseDown(e);
    const juce::String text = getText();
    if (text.isEmpty())
        return;
    const int caret = getCaretPosition();
    // The caret can stand after the last character: in "abc" a caret of 3 reports 'c' at position
    // 3. Empty text has returned already, as it has no last character to fall back on.
    const int at = juce::jmin(caret, text.length() - 1);
    box_->textfieldComponentMouseDownOnCharacter(caret, int(text[at]), getWordAtIndex(text, caret));
}

juce::String TextfieldTextEditor::getWordAtIndex(const juce::String &text, int index) {
    auto word = [&](int i) { return i >= 0 && i < text.length() && juce::CharacterFunctions::isLetterOrDigit(text[i]); };
    int start = juce::jlimit(0, text.length(), index), end = start;
    // An index just past a word counts as in it: in "foo bar", index 3 is the space, so the search
    // steps back to 2 and finds "foo", while index 4 finds "bar".
    if (!word(start) && word(start - 1))
        start--, end--;
    if (!word(start))
        return {};
    while (word(start - 1))
        start--;
    while (word(end))
        end++;
    return text.substring(start, end);
}

bool TextfieldTextEditor::keyPressed(const KeyPress &original) {
    // The calls below can delete this editor, so members are touched again only after this pointer
    // has been checked.
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    // The answer is ignored, so the space goes on to be handled as a key.
    if (is_key(original, KeyPress::spaceKey) && original.getTextCharacter() == ' ')
        owner_->handleSpaceBar();
    if ((is_key(original, KeyPress::upKey) || is_key(original, KeyPress::downKey)) &&
        owner_->handleUpOrDownArrowKey(original))
        return true;
    if (is_key(original, KeyPress::tabKey) && owner_->handleTabKey(original))
        return true;
    KeyPress key = original;
    if (!box_->keyPressedFilter(key) || !alive)
        return true;
    object *field = owner_->getTextfield();
    bool wants_return = textfield_get_wantsreturn(field) != 0;
    const bool wants_tab = textfield_get_wantstab(field) != 0;
    // Shift+Return reverses the field's setting except in a newobj: a field that does not want
    // Return gets a line break, one that does is committed. Shift is stripped so that the base
    // class sees a plain Return.
    if (is_key(key, KeyPress::returnKey) && key.getModifiers().isShiftDown()) {
        key = KeyPress(KeyPress::returnKey, juce::ModifierKeys(), key.getTextCharacter());
        if (object_classname(box_->getBox()) != gensym("newobj"))
            wants_return = !wants_return;
    }
    if ((is_key(key, KeyPress::returnKey) && !wants_return) ||
        (is_key(key, KeyPress::tabKey) && !wants_tab))
        return commitKey(original, key);
    // The base class inserts typed text through insertTextAtCaret. A count above zero sends that
    // text straight in; otherwise it would come back here as a key and recurse without end.
    ++reentry_;
    const bool used = juce::TextEditor::keyPressed(key);
    if (!alive)
        return true;
    --reentry_;
    if (!is_key(original, KeyPress::tabKey))
        box_->editorKeyPressed(original);
    return used;
}

// Ends the box's edit; this editor is gone afterwards, so only locals are
// used from there on.
bool TextfieldTextEditor::commitKey(const KeyPress &original, const KeyPress &key) {
    BoxComponent *box = box_;
    PatcherComponent *canvas = box->getCanvas();
    object *b = box->getBox();
    symbol *cls = object_classname(b);
    // These boxes only end the edit; the focus handling below is for the other three classes in a
    // patcher that is not locked. A missing canvas counts as not locked.
    const bool plain = (cls != gensym("newobj") && cls != gensym("message") && cls != gensym("comment")) ||
                       (canvas && canvas->getLocked());
    if (plain) {
        box->endEdit();
        return true;
    }
    object *patcher = jbox_get_patcher(b);
    object *moniker = jpatcher_monikerforobject(patcher, b);
    box->endEdit();
    // The box may be a new one now; selecting it again comes with the
    // canvas's selection.
    if (moniker)
        object_free(moniker);
    (void)key;
    // Shift is read from the original key, since keyPressed has removed it from the other one.
    const bool new_object = preferences_getlong("patchingmechanics") && cls == gensym("newobj") &&
                            canvas && !canvas->getPresentation() && original.getModifiers().isShiftDown();
    // The editor that held the focus is gone with the edit, and the toolkit
    // gives the focus to nobody: the canvas takes it back, so the next
    // key is the patcher's again.
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    // The focus is taken only from nobody or from a child of the canvas; a focused component
    // elsewhere keeps it.
    if (canvas && !new_object && !canvas->hasKeyboardFocus(false) &&
        (!focused || canvas->hasKeyboardFocus(true)))
        canvas->grabKeyboardFocus();
    return true;
}

void TextfieldTextEditor::insertTextAtCaret(const juce::String &text) {
    if (in_key_event() && reentry_ == 0) {
        typeCharacters(text);
        return;
    }
    ++reentry_;
    juce::TextEditor::insertTextAtCaret(text);
    --reentry_;
}

void TextfieldTextEditor::typeCharacters(const juce::String &text) {
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    // A character may commit and delete the editor: with "a", a line break and "b" in a field that
    // does not want Return, "b" is dropped.
    for (auto p = text.getCharPointer(); !p.isEmpty() && alive;)
        keyPressed(key_for(p.getAndAdvance()));
}

void TextfieldTextEditor::textChanged() {
    owner_->editorTextChanged();
    juce::TextEditor::textChanged();
}
