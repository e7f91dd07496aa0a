/*
** dataview/table/info_button_component.cpp
** The information button: a temporary window over its cell, shown after
** its delay, with the cell's clue in a bubble while the pointer is on it.
*/
#include "dataview/table/cells/info_button_component.h"

#include "dataview/table/data_view_component.h"
#include "graphics/bubbles/my_bubble_message_component.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/preferences.h"
#include "qor/symbol.h"

namespace {
// Temporary, and never takes the keys from the table's window.
constexpr int kButtonWindowFlags = juce::ComponentPeer::windowIsTemporary |
                                   juce::ComponentPeer::windowIgnoresKeyPresses;
// The bubble's window also ignores clicks, so a press where it lies is not taken by it.
constexpr int kBubbleWindowFlags = kButtonWindowFlags | juce::ComponentPeer::windowIgnoresMouseClicks;
} // namespace

InfoButtonComponent::InfoButtonComponent(DataViewComponent &owner, juce::Rectangle<int> screenBounds,
                                         juce::Colour letter, juce::Colour fill)
    : owner_(owner), letter_(letter), fill_(fill) {
    setBounds(screenBounds);
    // Only an ellipse is painted, so the corners must let what lies behind show through.
    setOpaque(false);
}

InfoButtonComponent::~InfoButtonComponent() {
    // The timer stops first so that no tick can put a half-destroyed button back on the desktop.
    stopTimer();
    deleteBubble();
}

void InfoButtonComponent::setCell(void *section, int row, int column) {
    section_ = section;
    row_ = row;
    column_ = column;
}

bool InfoButtonComponent::isForCell(void *section, int row, int column) const {
    return section_ == section && row_ == row && column_ == column;
}

MyBubbleMessageComponent *InfoButtonComponent::getBubble() const {
    return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
}

// The bubble lives in its own desktop window with no parent to delete it, so the button does. The
// safe pointer turns null if the bubble has already gone, which makes a repeated call harmless.
void InfoButtonComponent::deleteBubble() {
    if (juce::Component *b = bubble_.getComponent())
        delete b;
    bubble_ = nullptr;
}

// Each tick puts it up again, should anything have taken it down.
void InfoButtonComponent::timerCallback() {
    // The timer repeats, so the first tick ends the wait and later ones only restore the window. A
    // button already on the desktop is not added again.
    if (!isOnDesktop())
        addToDesktop(kButtonWindowFlags);
    setVisible(true);
}

void InfoButtonComponent::mouseEnter(const juce::MouseEvent &) {
    showBubble();
    repaint();
}

void InfoButtonComponent::mouseExit(const juce::MouseEvent &) {
    deleteBubble();
    repaint();
}

void InfoButtonComponent::showBubble() {
    char *clue = nullptr;
    owner_.getCellClue(section_, row_, column_, &clue);
    // This test comes before the old bubble is deleted, so a cell without a clue changes nothing
    // on the screen.
    if (!clue || !*clue)
        return;
    deleteBubble();
    auto *bubble = new MyBubbleMessageComponent;
    bubble->addToDesktop(kBubbleWindowFlags);
    bubble->setAlwaysOnTop(true);
    bubble->setFadeTimes(0, 0);
    bubble->setShowArrow(true);
    bubble->setBias(0);
    const juce::Colour background = qor::theme_colour("assistance_background");
    bubble->setColours(background, background, background.darker(0.15f).withAlpha(1.0f));
    bubble->setTextColour(qor::theme_colour("assistance_text"));
    bubble->setRound(4);
    bubble_ = bubble;
    const juce::Rectangle<int> screen = getScreenBounds();
    // The bubble is anchored at the middle of the button's bottom edge: a 16 by 16 button at (100,
    // 50) gives the point (108, 66).
    bubble->showAt(juce::Point<int>(screen.getCentreX(), screen.getBottom()), screen, juce::String::fromUTF8(clue));
}

void InfoButtonComponent::paint(juce::Graphics &g) {
    // Entering and leaving both ask for a repaint, which keeps this darker shade in step with the
    // pointer.
    const bool over = isMouseOver();
    g.setColour(fill_.darker(over ? 0.3f : 0.0f));
    g.fillEllipse(getLocalBounds().toFloat());
    g.setColour(letter_);
    symbol *face = preferences_getsystemfontname_style(1, 1);
    // The face's name carries its bold italic style.
    juce::Font font(face ? juce::String::fromUTF8(face->name) : juce::String(), 11.5f, juce::Font::plain);
    g.setFont(font);
    // The box starts one pixel down and is one pixel shorter, which lowers the letter by half a
    // pixel: in a 16 pixel button its centre is 8.5, not 8.
    g.drawText("i", juce::Rectangle<int>(0, 1, getWidth(), getHeight() - 1), juce::Justification::centred, false);
}
