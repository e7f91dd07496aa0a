/*
** docs/editor/vov_code_editor_component.cpp
** The code editor's keys, indentation, paste, colours and paint-time
** reports. Scrolling and font changes reach the listeners at the next
** paint, not when they happen: that is when positions can be read.
*/
#include "docs/editor/vov_code_editor_component.h"

#include "files/codecs/compression_limited.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/atom.h"
#include "qor/clipboard.h"
#include "qor/compression.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// Compressed patcher text that would inflate past this is pasted as it
// was copied: a few kilobytes of outside text must not fill the memory.
constexpr size_t kPasteInflateLimit = size_t(64) << 20;

} // namespace

VovCodeEditorComponent::VovCodeEditorComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser)
    : juce::CodeEditorComponent(document, tokeniser), tokeniser_(tokeniser) {
    setLookAndFeel(&juce::LookAndFeel::getDefaultLookAndFeel());
    setTabSize(4, false);
    updateColors();
}

VovCodeEditorComponent::~VovCodeEditorComponent() { setLookAndFeel(nullptr); }

template <class F> void VovCodeEditorComponent::tell(F f) {
    // Newest first; a listener may remove itself (or an older one).
    for (int i = listeners_.size(); --i >= 0;)
        if (i < listeners_.size())
            f(*listeners_.getUnchecked(i));
}

void VovCodeEditorComponent::addVovListener(VovListener *listener) {
    if (listener)
        listeners_.addIfNotAlreadyThere(listener);
}

void VovCodeEditorComponent::removeVovListener(VovListener *listener) { listeners_.removeAllInstancesOf(listener); }

bool VovCodeEditorComponent::isInActiveWindow() const {
    auto *window = findParentComponentOfClass<juce::TopLevelWindow>();
    return window && window->isActiveWindow();
}

void VovCodeEditorComponent::paint(juce::Graphics &g) {
    setColour(lineNumberBackgroundId, qor::theme_colour(isInActiveWindow() ? "toolbar_background_active"
                                                                         : "toolbar_background_inactive"));
    setColour(highlightColourId, hasKeyboardFocus(true) ? focusedHighlight_ : findColour(unfocusedHighlightColourId));
    if (getFirstLineOnScreen() != lastFirstLine_) {
        lastFirstLine_ = getFirstLineOnScreen();
        tell([](VovListener &l) { l.codeEditorFirstLineChanged(); });
    }
    if (getFont() != lastFont_) {
        lastFont_ = getFont();
        tell([](VovListener &l) { l.codeEditorFontChanged(); });
    }
    juce::CodeEditorComponent::paint(g);
}

// Inside a box the canvas hands the press on by calling this directly,
// which gives no focus as the toolkit's own press does: the keys typed
// next are meant for this text.
void VovCodeEditorComponent::mouseDown(const juce::MouseEvent &e) {
    if (!hasKeyboardFocus(true) && isShowing() && getWantsKeyboardFocus())
        grabKeyboardFocus();
    juce::CodeEditorComponent::mouseDown(e);
}

bool VovCodeEditorComponent::keyPressed(const juce::KeyPress &key) {
    const auto mods = key.getModifiers();
    const bool paste = (key.getKeyCode() == 'V' || key.getKeyCode() == 'v') &&
                       mods.getRawFlags() == juce::ModifierKeys::commandModifier;
    const bool shift_insert = key.getKeyCode() == juce::KeyPress::insertKey &&
                              mods.getRawFlags() == juce::ModifierKeys::shiftModifier;
    if (paste || shift_insert) {
        if (owner_) {
            atom a;
            atom_setobj(&a, this);
            atom result;
            atom_setlong(&result, 0);
            object_method_typed(owner_, gensym("paste"), 1, &a, &result);
        }
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && mods.isCommandDown()) {
        tell([](VovListener &l) { l.evaluate(); });
        return true;
    }
    const int caret = getCaretPos().getPosition();
    const bool used = juce::CodeEditorComponent::keyPressed(key);
    if (key.getKeyCode() == juce::KeyPress::escapeKey && owner_)
        object_method(owner_, gensym("finddoneclicked"));
    if (getCaretPos().getPosition() != caret)
        sendChangeMessage();
    return used;
}

void VovCodeEditorComponent::handleReturnKey() { insertNewLine(getDocument().getNewLineCharacters()); }

bool VovCodeEditorComponent::whitespaceUntilEnd() const {
    const juce::CodeDocument::Position caret = getCaretPos();
    const juce::String line = getDocument().getLine(caret.getLineNumber());
    for (int i = caret.getIndexInLine(); i < line.length(); ++i)
        if (!juce::CharacterFunctions::isWhitespace(line[i]))
            return false;
    return true;
}

// One tab for every tab that starts the line and for every "{" in it
// (closing braces are not subtracted), at the end of a line or before
// white space only.
void VovCodeEditorComponent::insertNewLine(const juce::String &lineBreakText) {
    if (!tokeniser_) {
        insertTextAtCaret(lineBreakText);
        return;
    }
    const juce::CodeDocument::Position caret = getCaretPos();
    const juce::String line = getDocument().getLine(caret.getLineNumber());
    const int length = line.length();
    if (!whitespaceUntilEnd() && caret.getIndexInLine() < length - 1) {
        insertTextAtCaret(lineBreakText);
        return;
    }
    int count = 0;
    while (count < length && line[count] == '\t')
        ++count;
    for (int i = 0; i < length; ++i)
        count += line[i] == '{';
    insertTextAtCaret(lineBreakText);
    for (int i = 0; i < count; ++i)
        insertTextAtCaret("\t");
}

void VovCodeEditorComponent::handlePaste() {
    auto *clipboard = static_cast<object *>(object_new(gensym("nobox"), gensym("clipboard")));
    if (!clipboard)
        return;
    handle text = sysmem_newhandle(0);
    if (!text) {
        object_free(clipboard);
        return;
    }
    object_method(clipboard, gensym("getdata"), text, qlong(1));
    sysmem_nullterminatehandle(text);
    const qlong length = qlong(std::strlen(*text));
    if (compression_istextcompressedjson(*text, length)) {
        handle inflated = sysmem_newhandle(0);
        const qor::CompressedText got =
            inflated ? qor::compression_decompressjson_limited(*text, length, inflated, kPasteInflateLimit)
                     : qor::CompressedText::damaged;
        if (got == qor::CompressedText::inflated) {
            sysmem_freehandle(text);
            text = inflated;
            inflated = nullptr;
        } else if (got == qor::CompressedText::too_large) {
            object_error(owner_, "pasted patcher text inflates to more than %d MB: pasted as copied",
                         int(kPasteInflateLimit >> 20));
        }
        if (inflated)
            sysmem_freehandle(inflated);
    }
    insertTextAtCaret(juce::String::fromUTF8(*text));
    sysmem_freehandle(text);
    object_free(clipboard);
}

void VovCodeEditorComponent::copySelection() {
    if (!hasSelection())
        return;
    const juce::String text = getTextInRange(getHighlightedRegion());
    systemclip_puttext(text.toRawUTF8(), qlong(text.getNumBytesAsUTF8()));
}

// Each command is a step of its own for undo, as the toolkit's own
// clipboard commands are.
void VovCodeEditorComponent::cutSelection() {
    if (!hasSelection())
        return;
    getDocument().newTransaction();
    copySelection();
    insertTextAtCaret({});
}

void VovCodeEditorComponent::pastePlainText() {
    handle text = sysmem_newhandle(0);
    if (!text)
        return;
    getDocument().newTransaction();
    if (systemclip_gettext(nullptr, text) == QERR_NONE)
        insertTextAtCaret(juce::String::fromUTF8(*text));
    sysmem_freehandle(text);
}

void VovCodeEditorComponent::updateColors() {
    using qor::theme_colour;
    setColour(backgroundColourId, theme_colour("vov_background"));
    focusedHighlight_ = theme_colour("vov_hilite");
    setColour(highlightColourId, focusedHighlight_);
    setColour(defaultTextColourId, theme_colour("vov_defaulttext"));
    setColour(lineNumberBackgroundId, theme_colour("toolbar_background_active"));
    setColour(lineNumberTextId, theme_colour("vov_linenumber_text"));
    setColour(unfocusedHighlightColourId, theme_colour("vov_hilite"));
    getLookAndFeel().setColour(caretColourId, theme_colour("vov_defaulttext"));
    if (tokeniser_)
        setColourScheme(tokeniser_->getDefaultColourScheme());
}
