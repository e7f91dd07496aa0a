/*
** docs/editor/vov_line_component.cpp
** The status line hears the code editor's own pointer events (not its
** children's) and its caret moves; its own events decide the error
** status's hover and click.
*/
#include "docs/editor/vov_line_component.h"

#include "docs/editor/vov_text_editor.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/help.h"
#include "qor/message.h"
#include "qor/translation.h"

namespace {

// Keeps and paints two line numbers and the owner's error text. Pointer and caret events from the
// code editor update mouseLine_ and caretLine_, and a repaint is asked for when a value changes.
// The error text is not stored: painting, hit testing and clicking each ask the owner for it
// again, and all of them place it through errorStatusWidth(). Lines are held counting from zero,
// with -1 for none, and become one-based in leftText().
juce::String translated(const char *text) { return juce::String::fromUTF8(str_tr(text)); }

} // namespace

VovLineComponent::VovLineComponent(object *owner, VovTextEditor &editor) : owner_(owner), editor_(editor) {
    getCaretPosition();
}

juce::Font VovLineComponent::font() const { return juce::Font(systemfontname(), 13.0f, juce::Font::plain); }

// Stores the new line as it compares, so a change is reported once. After mouseUp() has picked up
// a move, a change message for the same line causes no second repaint.
bool VovLineComponent::getCaretPosition() {
    const int line = editor_.getCodeEditor().getCaretPos().getLineNumber();
    if (line == caretLine_)
        return false;
    caretLine_ = line;
    return true;
}

void VovLineComponent::changeListenerCallback(juce::ChangeBroadcaster *) {
    if (getCaretPosition())
        repaint();
}

juce::String VovLineComponent::getErrorStatus() const {
    // Stays null when there is no owner or the owner leaves it alone, which reads as no error.
    const char *text = nullptr;
    if (owner_)
        object_method(owner_, gensym("geterrorstatus"), &text);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

// The 15 is the right margin that paint() leaves free. In a 400-pixel line, a 150-pixel text takes
// 165; a 190-pixel text would take 205, more than half, so it gets all 400 and may cover the left
// text.
int VovLineComponent::errorStatusWidth(const juce::String &text) const {
    const int w = font().getStringWidth(text) + 15;
    return w > getWidth() / 2 ? getWidth() : w;
}

bool VovLineComponent::mouseOverErrorStatus(const juce::MouseEvent &e) const {
    const juce::String status = getErrorStatus();
    if (!status.containsIgnoreCase("line"))
        return false;
    // The event may come from another component, so its position is first made relative to this
    // one. With a width of 400 and a status width of 165, the hit area is x above 235.
    const int x = e.getEventRelativeTo(const_cast<VovLineComponent *>(this)).getPosition().getX();
    return x > getWidth() - errorStatusWidth(status);
}

// The number five characters after the first lower-case "line": after the
// word and one more character.
void VovLineComponent::selectErrorStatusLine() {
    const juce::String status = getErrorStatus();
    const int at = status.indexOf("line");
    if (at < 0 || at + 5 > status.length())
        return;
    const juce::String rest = status.substring(at + 5);
    if (rest.isEmpty() || !juce::CharacterFunctions::isDigit(rest[0]))
        return;
    if (owner_)
        object_method(owner_, gensym("selectline"), qlong(rest.getLargeIntValue()));
}

void VovLineComponent::mouseMove(const juce::MouseEvent &e) {
    // Events from the code editor only move the pointer line; the error status is tested for the
    // remaining events alone.
    if (e.eventComponent == &editor_.getCodeEditor()) {
        const auto p = e.getEventRelativeTo(&editor_.getCodeEditor()).getPosition();
        const int line = editor_.getCodeEditor().getPositionAt(p.x, p.y).getLineNumber();
        if (line != mouseLine_) {
            mouseLine_ = line;
            repaint();
        }
        return;
    }
    const bool over = mouseOverErrorStatus(e);
    if (over != mouseOverError_) {
        mouseOverError_ = over;
        repaint();
    }
    setMouseCursor(over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

// Runs for leaving either the code editor or this line, so both hover states are cleared whichever
// one was left.
void VovLineComponent::mouseExit(const juce::MouseEvent &) {
    if (mouseOverError_) {
        mouseOverError_ = false;
        repaint();
    }
    if (mouseLine_ != -1) {
        mouseLine_ = -1;
        repaint();
    }
}

void VovLineComponent::mouseUp(const juce::MouseEvent &e) {
    if (e.eventComponent == &editor_.getCodeEditor()) {
        if (getCaretPosition())
            repaint();
        return;
    }
    if (mouseOverErrorStatus(e))
        selectErrorStatusLine();
}

juce::String VovLineComponent::leftText() const {
    juce::String text;
    if (mouseLine_ != -1)
        text << translated("Cursor Line") << ": " << (mouseLine_ + 1) << "   ";
    if (caretLine_ != -1)
        text << translated("Insertion Point Line") << ": " << (caretLine_ + 1);
    return text;
}

void VovLineComponent::paint(juce::Graphics &g) {
    g.fillAll(qor::theme_colour(editor_.getAnnotationComponent().isInActiveWindow() ? "toolbar_background_active"
                                                                                  : "toolbar_background_inactive"));
    g.setColour(qor::theme_colour("vov_linenumber_text"));
    juce::Font f = font();
    g.setFont(f);
    const juce::String left = leftText();
    if (left.isNotEmpty())
        g.drawText(left, 10, 0, f.getStringWidth(left) + 5, getHeight(), juce::Justification::centredLeft, true);
    const juce::String status = getErrorStatus();
    if (status.isEmpty())
        return;
    const int w = errorStatusWidth(status);
    // The underline is set after the left text is drawn, so it shows on the error status alone.
    // The graphics context must be given the font again to take up the change.
    f.setUnderline(mouseOverError_);
    g.setFont(f);
    g.drawText(status, getWidth() - w, 0, w - 15, getHeight(), juce::Justification::centredRight, true);
}
