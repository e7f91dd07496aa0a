/*
** windows/toolbars/toolbar_caption_component.cpp
** The caption bubble: placing it by side, showing it on the desktop,
** following the pointer out of its rectangle, and painting.
*/
#include "windows/toolbars/toolbar_caption_component.h"

#include "graphics/lookandfeel/system_font.h"

// Shows a caption bubble in its own desktop window and makes sure it is deleted. The container
// holds the bubble through setCaption, which also deletes it. show starts a timer that first
// serves as the delay and then polls the pointer; once the pointer is outside the rectangle, the
// bubble asks its container to delete it, or deletes itself when it has none.
ToolbarCaptionContainer::~ToolbarCaptionContainer() { setCaption(nullptr); }

void ToolbarCaptionContainer::hideCaption() { setCaption(nullptr); }

void ToolbarCaptionContainer::setCaption(ToolbarCaptionComponent *caption) {
    // Without this, setting the bubble already held would delete it and keep a dangling pointer.
    if (caption == caption_)
        return;
    // Cleared first: a bubble's deletion must never find itself still held.
    ToolbarCaptionComponent *old = caption_;
    caption_ = caption;
    delete old;
}

ToolbarCaptionComponent::ToolbarCaptionComponent(ToolbarCaptionContainer *container,
                                                 const juce::String &text, juce::Rectangle<int> item,
                                                 int side, juce::Rectangle<int> bounds,
                                                 juce::Colour textColour, juce::Colour background,
                                                 bool sideLines)
    : container_(container), text_(text), font_(qor::system_font(12.0f, true)), item_(item), side_(side),
      textColour_(textColour), background_(background), sideLines_(sideLines) {
    setBounds(placeFor(widthFor(text), item, side, bounds));
    setAlwaysOnTop(true);
    // timerCallback takes an invisible bubble as one still waiting out its delay, so it has to
    // start hidden.
    setVisible(false);
    setInterceptsMouseClicks(false, false);
}

ToolbarCaptionComponent::~ToolbarCaptionComponent() { stopTimer(); }

int ToolbarCaptionComponent::widthFor(const juce::String &text) const {
    // Rounds up so the last letter is not cut: a text 60.3 wide gives 61 + 14 = 75. paint starts
    // the text at 7, half the padding.
    return juce::roundToInt(std::ceil(font_.getStringWidthFloat(text))) + padding;
}

juce::Rectangle<int> ToolbarCaptionComponent::placeFor(int w, juce::Rectangle<int> item, int side,
                                                       juce::Rectangle<int> bounds) {
    const int h = height;
    juce::Rectangle<int> r;
    switch (side) {
    case 1:
        r = {item.getCentreX() - w / 2, item.getBottom(), w, h};
        break;
    case 2:
        r = {item.getRight(), item.getCentreY() - h / 2, w, h};
        break;
    case 3:
        r = {item.getX() - w, item.getCentreY() - h / 2, w, h};
        break;
    default:
        // For a 32 x 32 item at (300, 700) and a width of 75, this gives x = 316 - 37 = 279 and y
        // = 700 - 26 = 674.
        r = {item.getCentreX() - w / 2, item.getY() - h, w, h};
        break;
    }
    // One axis at a time: the leading edge wins over the trailing one.
    if (r.getX() < bounds.getX())
        r.setX(bounds.getX());
    else if (r.getRight() > bounds.getRight())
        r.setX(bounds.getRight() - w);
    if (r.getY() < bounds.getY())
        r.setY(bounds.getY());
    else if (r.getBottom() > bounds.getBottom())
        r.setY(bounds.getBottom() - h);
    return r;
}

void ToolbarCaptionComponent::setText(const juce::String &text) {
    if (text == text_)
        return;
    text_ = text;
    const int w = widthFor(text);
    juce::Rectangle<int> r = getBounds();
    // Keeps the edge that touches the item. On side 3 a bubble from 200 to 275 that grows to 95
    // wide moves to 180, so its right edge stays at 275.
    if (side_ == 3)
        r = {r.getRight() - w, r.getY(), w, height};
    else if (side_ == 2)
        r = {r.getX(), r.getY(), w, height};
    else
        r = {r.getCentreX() - w / 2, r.getY(), w, height};
    setBounds(r);
    repaint();
}

void ToolbarCaptionComponent::appear() {
    // Temporary, ignoring clicks and keys: a bubble never takes the focus.
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                 juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
}

void ToolbarCaptionComponent::show(bool immediately) {
    if (immediately) {
        appear();
        startTimer(pollMs);
    } else {
        startTimer(showDelayMs);
    }
}

void ToolbarCaptionComponent::timerCallback() {
    // The first tick after a delayed show ends the wait; restarting the timer changes the interval
    // from 500 to 250 ms for polling.
    if (!isVisible()) {
        appear();
        startTimer(pollMs);
        return;
    }
    // The mouse position is in screen coordinates, so the item rectangle must be too.
    if (item_.contains(juce::Desktop::getMousePosition()))
        return;
    stopTimer();
    // Either branch ends this object's life, so no member may be used afterwards. Without a
    // container the bubble must have been made with new.
    if (container_)
        container_->hideCaption(); // deletes this
    else
        delete this;
}

void ToolbarCaptionComponent::paint(juce::Graphics &g) {
    g.fillAll(background_);
    g.setColour(textColour_);
    g.setFont(font_);
    g.drawText(text_, 7, 0, getWidth() - 7, getHeight(), juce::Justification::centredLeft, false);
    if (sideLines_) {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, 1, getHeight());
        g.fillRect(getWidth() - 1, 0, 1, getHeight());
    }
}
