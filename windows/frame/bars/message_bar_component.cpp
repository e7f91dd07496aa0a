/*
** windows/frame/bars/message_bar_component.cpp
** The message bar: its message, link and check box, the close button's
** press tracking, painting and layout.
*/
#include "windows/frame/bars/message_bar_component.h"

#include "files/translation/translation_string.h"
#include "graphics/lookandfeel/system_font.h"
#include "qor/dictionary.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

namespace {

// Shows one message at a time in a strip, with a link and a check box that are built and dropped
// as messages change. setMessage() reads the stored preference to decide whether the message is
// wanted, then creates or removes the two child buttons, which resized() places. Their clicks come
// back through buttonClicked(). Presses on the strip itself go to mouseDown(), where one on the
// right-hand square starts a tracked close that only mouseUp() reports; close_highlighted_ ties
// that tracking to the painting.
bool has_id(symbol *id) { return id && id->name[0]; }

// The remembered switch of the key, 0 when never stored. The key is only
// a dictionary key: the store is one file, whatever the key says.
bool dont_show_set(symbol *id) {
    qlong value = 0;
    if (dictionary *d = simpleprefs_dictionary())
        dictionary_getlong(d, id, &value);
    return value != 0;
}

// Switching off writes 0 instead of deleting the key; dont_show_set() reads a 0 and a missing key
// alike. Without a preferences dictionary nothing is stored.
void store_dont_show(symbol *id, bool on) {
    if (dictionary *d = simpleprefs_dictionary())
        dictionary_appendlong(d, id, on ? 1 : 0);
}

} // namespace

MessageBarComponent::MessageBarComponent() : font_(qor::system_font(14.0f, false)) {
    setSize(0, barHeight);
}

MessageBarComponent::~MessageBarComponent() { removeHyperLink(); }

juce::String MessageBarComponent::getTooltip() { return {}; }

// From the last listener added to the first; one removed meanwhile is
// skipped.
template <typename Call> void MessageBarComponent::tellListeners(Call call) {
    // The size is read again before each call because a listener may remove entries. With three
    // listeners, if the call for index 2 removes two of them, index 1 fails the test and index 0
    // is still told.
    for (int i = listeners_.size(); --i >= 0;)
        if (i < listeners_.size())
            call(listeners_.getUnchecked(i));
}

void MessageBarComponent::addListener(MessageBarComponentListener *listener) {
    listeners_.add(listener);
}

void MessageBarComponent::removeListener(MessageBarComponentListener *listener) {
    // An unknown listener gives -1 and is ignored. One added twice loses only its first entry.
    const int i = listeners_.indexOf(listener);
    if (i >= 0)
        listeners_.remove(i);
}

bool MessageBarComponent::setMessage(const juce::String &prefix, const juce::String &message,
                                     const juce::String &linkText, const juce::String &hyperlink,
                                     symbol *dontShowId, const juce::String &checkBoxLabel) {
    prefix_ = prefix;
    message_ = message;
    // Both texts are stored before this test, so getPrefix() and getMessage() return them for a
    // suppressed message too.
    const bool suppressed = has_id(dontShowId) && dont_show_set(dontShowId);
    if (message.isNotEmpty() && !suppressed) {
        setDontShowAgain(dontShowId, checkBoxLabel);
        if (linkText.isNotEmpty() || hyperlink.isNotEmpty())
            addHyperLink(linkText, hyperlink);
        else
            removeHyperLink();
        repaint();
        return false;
    }
    removeHyperLink();
    dont_show_id_ = nullptr;
    check_box_.reset();
    repaint();
    return true;
}

void MessageBarComponent::setDontShowAgain(symbol *id, const juce::String &label) {
    // An empty name counts as no identifier, so buttonClicked() can test the pointer alone before
    // it stores anything.
    dont_show_id_ = has_id(id) ? id : nullptr;
    if (!dont_show_id_) {
        check_box_.reset();
        return;
    }
    if (check_box_)
        return;
    check_box_ = std::make_unique<CheckBoxToggleButton>(
        label.isNotEmpty() ? label : String_tr("Don't show again"));
    addAndMakeVisible(*check_box_);
    check_box_->setFont(font_);
    check_box_->setColourName(gensym("inspector_disabled_text"));
    check_box_->addListener(this);
    // A new child has empty bounds until it is laid out, and the bar's own size has not changed to
    // cause that.
    resized();
}

void MessageBarComponent::addHyperLink(const juce::String &linkText,
                                       const juce::String &hyperlink) {
    removeHyperLink();
    // This keeps the address as it was given. When it is empty the button takes the link text as
    // its address, so the two can differ.
    hyperlink_url_ = std::make_unique<juce::URL>(hyperlink);
    link_button_ = std::make_unique<QorHyperlinkButton>(linkText, *hyperlink_url_);
    addAndMakeVisible(*link_button_);
    link_button_->addListener(this);
    resized();
}

void MessageBarComponent::removeHyperLink() {
    // Deleting the button also takes it out of the bar, since a JUCE component leaves its parent
    // when it is destroyed.
    link_button_.reset();
    hyperlink_url_.reset();
}

void MessageBarComponent::buttonClicked(juce::Button *button) {
    if (button == check_box_.get()) {
        // The switch is stored at each click, but the message on show stays; the next setMessage()
        // with this identifier reads it.
        if (dont_show_id_)
            store_dont_show(dont_show_id_, check_box_->getToggleState());
    } else if (button == link_button_.get()) {
        tellListeners([this, button](MessageBarComponentListener *l) {
            l->messageBarLinkButtonClicked(this, button);
        });
    }
}

int MessageBarComponent::prefixWidth() const {
    return font_.getStringWidth(prefix_) + font_.getStringWidth(":");
}

// The width of the text in front of the link, where the colon counts only with a prefix. It is
// capped at the bar's width less 36: in a bar 400 wide, text of 500 gives 364.
int MessageBarComponent::hyperLinkWidth() const {
    int width = font_.getStringWidth(message_);
    if (prefix_.isNotEmpty())
        width += font_.getStringWidth(prefix_) + font_.getStringWidth(":");
    return juce::jmin(width, getWidth() - 36);
}

bool MessageBarComponent::inCloseSquare(juce::Point<int> p) const {
    // The square is as wide as the bar is high: at 400 by 26 it covers x from 374 to 399.
    const int w = getWidth(), h = getHeight();
    return p.y >= 0 && p.y < h && p.x >= w - h && p.x < w;
}

void MessageBarComponent::mouseDown(const juce::MouseEvent &e) {
    // Only x is tested, since a press reaches the bar from inside its height. A press here is not
    // reported as a click on the bar; the close waits for the release.
    if (e.getPosition().x >= getWidth() - getHeight()) {
        close_pressed_ = close_highlighted_ = true;
        repaint();
        return;
    }
    tellListeners([this](MessageBarComponentListener *l) { l->messageBarClicked(this); });
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent &e) {
    if (!close_pressed_)
        return;
    // Dragging off the square lifts the highlight and dragging back restores it, so the user can
    // still back out before releasing.
    const bool over = inCloseSquare(e.getPosition());
    if (over != close_highlighted_) {
        close_highlighted_ = over;
        repaint();
    }
}

void MessageBarComponent::mouseUp(const juce::MouseEvent &) {
    if (!close_pressed_)
        return;
    // The highlight is what decides: a release off the square ends the tracking and tells the
    // listeners nothing.
    if (close_highlighted_) {
        close_highlighted_ = false;
        tellListeners(
            [this](MessageBarComponentListener *l) { l->messageBarClearButtonClicked(this); });
    }
    close_pressed_ = false;
    repaint();
}

// The x of the close disc's corner, a unit further right while pressed on.
int MessageBarComponent::closeCorner() const {
    // Centres a disc 12 across in the height and leaves the same gap at its right. At 400 by 26, c
    // is 7 and the corner is 400 - 19 = 381, or 382 while pressed on.
    const float c = float(getHeight()) * 0.5f - 6.0f;
    return int(float(getWidth()) - (c + 12.0f) + (close_highlighted_ ? 1.0f : 0.0f));
}

void MessageBarComponent::paintCloseButton(juce::Graphics &g, int w, int h) {
    // The same sums as in closeCorner(), which places the check box; change both together. Here
    // the pressed shift also moves the disc down.
    const float c = float(h) * 0.5f - 6.0f;
    const float shift = close_highlighted_ ? 1.0f : 0.0f;
    const float x = float(w) - (c + 12.0f) + shift, y = c + shift;
    g.setColour(juce::Colours::grey);
    g.fillEllipse(x, y, 12.0f, 12.0f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawLine(x + 3.0f, y + 3.0f, x + 9.0f, y + 9.0f, 1.5f);
    g.drawLine(x + 3.0f, y + 9.0f, x + 9.0f, y + 3.0f, 1.5f);
}

void MessageBarComponent::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(255, 242, 182), 0.0f, 0.0f,
                                           juce::Colour(250, 231, 147), 0.0f, float(h), false));
    g.fillRect(0, 0, w, h);
    g.setColour(juce::Colours::black);
    if (prefix_.isNotEmpty()) {
        const juce::Font underlined = font_.withStyle(juce::Font::underlined);
        g.setFont(underlined);
        g.drawText(prefix_, 10, 0, w - h, h, juce::Justification::centredLeft, true);
        g.setFont(font_);
        g.drawText(":", 10 + underlined.getStringWidth(prefix_), 0, 100, h,
                   juce::Justification::centredLeft, false);
    }
    // prefixWidth() includes the colon. With a prefix of 60 and a colon of 4, the message starts
    // at 80 and a bar 400 wide leaves it 400 - 80 - 22 = 298.
    const int x = prefixWidth() + 16, mw = w - x - 22;
    if (mw > 0) {
        g.setFont(font_);
        g.drawText(message_, x, 0, mw, h, juce::Justification::centredLeft, true);
    }
    // Painted after the texts so that the disc stays on top where they meet.
    paintCloseButton(g, w, h);
    g.setColour(juce::Colour(182, 186, 192));
    g.drawLine(0.0f, float(h) - 0.5f, float(w), float(h) - 0.5f, 1.0f);
}

void MessageBarComponent::resized() {
    const int w = getWidth(), h = getHeight();
    if (link_button_) {
        const juce::Font linkFont = font_.withStyle(juce::Font::underlined);
        // The false keeps the font's own size; otherwise the button would scale it to its height,
        // and the width measured below would not match.
        link_button_->setFont(linkFont, false, juce::Justification::centred);
        // A long message pushes the link toward the close square: it stops
        // short of it, so that the square stays whole and pressable.
        const int x = hyperLinkWidth() + 30;
        const int width = linkFont.getStringWidth(link_button_->getButtonText()) + 3;
        // In a bar 400 by 26 with text 250 wide, x is 280 and 94 units remain, so a link of 120 is
        // cut to 94. When nothing remains the width becomes 0, not negative.
        link_button_->setBounds(x, 0, juce::jlimit(0, width, w - h - x), h);
    }
    if (check_box_) {
        const int cw = font_.getStringWidth(check_box_->getButtonText()) +
                       int(check_box_->getFont().getHeight() - 1.0f + 8.0f);
        // The right edge stays 12 short of the disc: with the corner at 381 and a box 120 wide, it
        // runs from 249 to 369.
        check_box_->setBounds(closeCorner() - 12 - cw, 0, cw, h);
        // The box gives way to the message when both do not fit. A box of 120, a prefix of 64 and
        // a message of 150 need more than 382.
        check_box_->setVisible(
            w > cw + prefixWidth() + font_.getStringWidth(message_) + 12 + 36);
    }
}
