/*
** graphics/bubbles/my_bubble_message_component.cpp
** The text of a message bubble: its size, layout and painting.
*/
#include "graphics/bubbles/my_bubble_message_component.h"

#include "graphics/bubbles/bubble_colours.h"
#include "graphics/lookandfeel/system_font.h"

#include <cmath>

namespace {
// Measures a text, lays it out and paints it in the bubble that the base classes place and show.
// updateTextLayout stores the text's width, and that width alone decides, for sizing and painting
// alike, between one plain line and the wrapped layout. Placement asks getContentSize for the
// size, so the showAt methods update the text before they show the bubble.
constexpr int kTextInset = 8;
// The lamp covers x 4 to 13, which leaves 6 pixels before the text.
constexpr int kTextInsetWithLamp = 19;
} // namespace

MyBubbleMessageComponent::MyBubbleMessageComponent() : font_(qor::system_font(13.0f, true)) {
    text_colour_ = qor::assistance_text_colour();
    if (text_colour_.isTransparent())
        text_colour_ = findColour(juce::TooltipWindow::textColourId);
}

MyBubbleMessageComponent::~MyBubbleMessageComponent() = default;

void MyBubbleMessageComponent::setUseActivityIndicator(bool use, juce::Colour lit,
                                                       juce::Colour unlit, bool ringMode) {
    lamp_.reset(use ? new ActivityIndicator(this, lit, unlit, ringMode) : nullptr);
}

void MyBubbleMessageComponent::updateTextLayout(const juce::String &text) {
    // Line breaks turn into spaces for measuring and for the single line; the wrapped layout below
    // gets the text with its breaks.
    text_ = text.replaceCharacter('\n', ' ');
    text_width_ = font_.getStringWidth(text_);
    // A width of exactly 250 stays on one line. An earlier layout_ is left in place, but sizing
    // and painting do not read it while isWrapped() is false.
    if (text_width_ <= max_line_width)
        return;
    juce::AttributedString s;
    s.setJustification(juce::Justification::centredLeft);
    // The colour is fixed in the layout here, so a later setTextColour reaches wrapped text only
    // with the next update.
    s.append(text, font_, text_colour_);
    layout_.createLayoutWithBalancedLineLengths(s, float(max_line_width));
}

void MyBubbleMessageComponent::getContentSize(int &width, int &height) {
    if (!isWrapped()) {
        height = int(std::ceil(font_.getHeight()));
        width = text_width_;
    } else {
        width = int(std::ceil(layout_.getWidth()));
        height = int(std::ceil(layout_.getHeight()));
    }
    // Only the left inset is added: a text 100 wide reports 108, or 119 with a lamp. paintContent
    // must take off the same inset.
    width += lamp_ ? kTextInsetWithLamp : kTextInset;
}

void MyBubbleMessageComponent::paintContent(juce::Graphics &g, int width, int height) {
    const int inset = lamp_ ? kTextInsetWithLamp : kTextInset;
    if (lamp_)
        lamp_->paint(g, height);
    const juce::Rectangle<int> area(inset, 0, width - inset, height);
    if (isWrapped()) {
        layout_.draw(g, area.toFloat());
    } else {
        g.setFont(font_);
        g.setColour(text_colour_);
        g.drawText(text_, area, juce::Justification::centredLeft, true);
    }
    paintExtraContent(g);
}

void MyBubbleMessageComponent::lightLamp() {
    if (lamp_)
        lamp_->light();
}

void MyBubbleMessageComponent::showAt(const juce::Rectangle<int> &target,
                                      const juce::String &text) {
    updateTextLayout(text);
    showContentAt(target);
    lightLamp();
}

void MyBubbleMessageComponent::showAt(juce::Point<int> tip, const juce::Rectangle<int> &avoid,
                                      const juce::String &text) {
    updateTextLayout(text);
    showContentAt(tip, avoid);
    lightLamp();
}

void MyBubbleMessageComponent::showAt(int x, int y, const juce::Rectangle<int> &target,
                                      const juce::String &text) {
    updateTextLayout(text);
    showContentAt(x, y, target);
    lightLamp();
}

bool MyBubbleMessageComponent::showAt(juce::Component *target, const juce::String &text) {
    setText(text);
    const bool shown = showContentAt(target);
    if (shown)
        lightLamp();
    return shown;
}

void MyBubbleMessageComponent::setText(const juce::String &text) {
    updateTextLayout(text);
    // Raises the bubble without taking the keyboard focus.
    toFront(false);
    repaint();
    lightLamp();
}
