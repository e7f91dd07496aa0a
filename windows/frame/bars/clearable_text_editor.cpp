/*
** windows/frame/bars/clearable_text_editor.cpp
** The search field: layout around the inner editor, the rounded
** background, focus ring, magnifying glass and clear button.
*/
#include "windows/frame/bars/clearable_text_editor.h"

#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "windows/frame/bars/unfocused_text_editor.h"

namespace {

// Surrounds an inner text editor with a painted field, a glass and a clear button. The text lives
// in the editor alone; clear_shown_ caches whether there is something to clear and is refreshed on
// text changes, before painting and on a mouse press. A press on the clear button arms it, and a
// release there empties the editor, which reports back as a text change.
std::unique_ptr<juce::TextEditor> make_editor(bool unfocused) {
    if (unfocused)
        return std::make_unique<UnfocusedTextEditor>();
    return std::make_unique<juce::TextEditor>();
}

} // namespace

ClearableTextEditor::ClearableTextEditor(bool unfocused)
    : editor_(make_editor(unfocused)), highlight_(qor::theme_colour("standardappletexthilite")) {
    // Transparent so that the rounded field this component paints underneath shows through.
    editor_->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::highlightColourId, highlight_);
    editor_->setPopupMenuEnabled(false);
    editor_->setIndents(5, 3);
    editor_->setFont(qor::system_font(14.0f, false));
    editor_->addListener(this);
    addAndMakeVisible(*editor_);
}

ClearableTextEditor::~ClearableTextEditor() { editor_->removeListener(this); }

void ClearableTextEditor::setMargins(int left, int top) { editor_->setIndents(left, top); }

void ClearableTextEditor::setTextColour(juce::Colour colour) {
    editor_->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::textColourId, colour);
    editor_->setColour(juce::TextEditor::highlightedTextColourId, colour);
    editor_->setColour(juce::CaretComponent::caretColourId, colour);
    // The colour ids affect text inserted later; text already in the editor has to be recoloured
    // separately.
    editor_->applyColourToAllText(colour);
}

void ClearableTextEditor::setEmptyTextColour(juce::Colour colour) {
    empty_text_colour_ = colour;
    // The editor takes the hint and its colour together, so both are stored and either setter can
    // hand over the pair.
    editor_->setTextToShowWhenEmpty(empty_text_, empty_text_colour_);
}

void ClearableTextEditor::setEmptyText(const juce::String &text) {
    empty_text_ = text;
    editor_->setTextToShowWhenEmpty(empty_text_, empty_text_colour_);
}

void ClearableTextEditor::setHighlightBackgroundColour(juce::Colour colour) {
    highlight_ = colour;
    editor_->setColour(juce::TextEditor::highlightColourId, colour);
}

void ClearableTextEditor::setHasClearButton(bool has) {
    clear_enabled_ = has;
    // Only repaints: the room for the button is taken from the editor in resized(), so call this
    // before the field gets its bounds.
    clear_shown_ = has && editor_->getText().isNotEmpty();
    repaint();
}

bool ClearableTextEditor::updateClearButton() {
    const bool shown = clear_enabled_ && editor_->getText().isNotEmpty();
    const bool changed = shown != clear_shown_;
    clear_shown_ = shown;
    return changed;
}

void ClearableTextEditor::resized() {
    const int w = getWidth(), h = getHeight();
    // With both ornaments a width of 200 gives the editor x 18 and width 164. The jmin calls keep
    // the width from going negative: at 10 the glass takes all 10 and the editor gets 0. The clear
    // strip is reserved even while the button is hidden, so the text does not shift as it appears.
    const int left = glass_shown_ ? juce::jmin(w, 18) : 0;
    int width = w - left;
    if (clear_enabled_)
        width -= juce::jmin(width, 18);
    editor_->setBounds(left, 0, width, h);
}

void ClearableTextEditor::paint(juce::Graphics &g) {
    updateClearButton(); // the text may have been set without telling
    const int w = getWidth(), h = getHeight();
    // The corner is 40% of the shorter side: 200 by 24 gives the smaller of 80 and 10, so 10.
    const float corner = float(juce::jmin(juce::roundToInt(w * 0.4), juce::roundToInt(h * 0.4)));
    const juce::Rectangle<float> field(2.0f, 2.0f, float(w - 4), float(h - 4));
    g.setColour(background_);
    g.fillRoundedRectangle(field, corner);
    if (editor_->hasKeyboardFocus(true)) {
        g.setColour(highlight_);
        g.drawRoundedRectangle(field, corner, 2.5f);
    }
    if (glass_shown_) {
        const int y0 = h / 2 - 6;
        g.setColour(glass_colour_);
        g.drawEllipse(7.0f, float(y0 + 1), 8.0f, 8.0f, 2.0f);
        g.drawLine(14.0f, float(y0 + 8), 18.0f, float(y0 + 12), 2.0f);
    }
    if (clear_shown_) {
        const float x = float(w - 18), y = float(h / 2 - 6);
        g.setColour(clear_pressed_ ? glass_colour_.darker(0.4f) : glass_colour_);
        g.fillEllipse(x, y, 12.0f, 12.0f);
        const float cx = x + 6.0f, cy = y + 6.0f;
        g.setColour(background_);
        g.drawLine(cx - 3.0f, cy - 3.0f, cx + 3.0f, cy + 3.0f, 1.0f);
        g.drawLine(cx - 3.0f, cy + 3.0f, cx + 3.0f, cy - 3.0f, 1.0f);
    }
}

bool ClearableTextEditor::inClearButton(juce::Point<int> p) const {
    const int w = getWidth(), h = getHeight();
    // The same 12 by 12 square that paint() fills, so the two must change together. At 200 by 24
    // it covers x 182 to 193 and y 6 to 17.
    return p.x >= w - 18 && p.x < w - 6 && p.y >= h / 2 - 6 && p.y < h / 2 + 6;
}

void ClearableTextEditor::mouseDown(const juce::MouseEvent &e) {
    updateClearButton();
    if (clear_shown_ && inClearButton(e.getPosition())) {
        clear_pressed_ = true;
        repaint();
    }
}

void ClearableTextEditor::mouseUp(const juce::MouseEvent &e) {
    if (!clear_pressed_)
        return;
    clear_pressed_ = false;
    repaint();
    // Releasing elsewhere cancels the click. True sends the change notice, through which this
    // field also hides the button.
    if (inClearButton(e.getPosition()))
        editor_->setText({}, true);
}

void ClearableTextEditor::focusOfChildComponentChanged(FocusChangeType) { repaint(); }

void ClearableTextEditor::textEditorTextChanged(juce::TextEditor &) {
    // Repaints only when the text goes from empty to not empty or back.
    if (clear_enabled_ && updateClearButton())
        repaint();
}
