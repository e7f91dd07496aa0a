/*
** docs/markup/hypertext_component.cpp
** The hypertext view: joining appended pieces, laying the text out to
** the viewport's width, the link hit test and the pointer.
*/
#include "docs/markup/hypertext_component.h"

namespace {

// A piece starting with one of these joins the text before it without a
// space, so that "hello" then ", you" reads "hello, you".
bool is_joining_punctuation(juce::juce_wchar c) {
    switch (c) {
    case ':': case ';': case '"': case '\'': case '.': case ',': case ')':
    case '!': case '?': case '/': case '>': case '<': case '&': case '=':
        return true;
    default:
        return false;
    }
}

// The UI library's whitespace test, without its library call for ASCII.
bool is_space(juce::juce_wchar c) {
    // 9 to 13 are the control characters from tab to carriage return, so a line break also counts
    // as space.
    if (c < 128)
        return c == ' ' || (c >= 9 && c <= 13);
    return juce::CharacterFunctions::isWhitespace(c);
}

juce::String without_leading_spaces(const juce::String &text) {
    if (!text.startsWithChar(' '))
        return text; // shared, not copied
    // Walks by pointer because indexing a UTF-8 string counts from its start. Tabs and line breaks
    // stay, as the test is for the space character alone.
    auto p = text.getCharPointer();
    while (*p == ' ')
        ++p;
    return juce::String(p);
}

} // namespace

HypertextComponent::HypertextComponent(juce::Viewport *viewport) : viewport_(viewport) {
    setName("hypertext");
    text_.setLineSpacing(0.0f);
    text_.setWordWrap(juce::AttributedString::byWord);
    text_.setReadingDirection(juce::AttributedString::natural);
}

HypertextComponent::~HypertextComponent() = default;

void HypertextComponent::addLinkListener(Listener *listener) {
    // A listener added twice is kept once, so a click reaches it once.
    if (listener)
        listeners_.addIfNotAlreadyThere(listener);
}

void HypertextComponent::removeLinkListener(Listener *listener) { listeners_.removeFirstMatchingValue(listener); }

void HypertextComponent::setJustification(const juce::Justification &justification) {
    // Wrapping the whole text again is costly, so an unchanged justification stops here.
    if (justification.getFlags() == justification_.getFlags())
        return;
    justification_ = justification;
    relayout();
}

void HypertextComponent::setBorder(int x, int y) {
    borderX_ = x;
    borderY_ = y;
    relayout();
}

void HypertextComponent::relayout() {
    // Sizing the view below calls resized, which would lay it out again.
    const juce::ScopedValueSetter<bool> sizing(relayingOut_, true);
    const int w = viewport_ ? viewport_->getWidth() : getWidth();
    // Waiting pieces must reach text_ before it is measured, or the layout would lack what was
    // appended last.
    settle();
    text_.setJustification(justification_);
    layout_.createLayout(text_, float(w - 2 * borderX_));
    if (viewport_) {
        const int h = int(float(2 * borderY_) + layout_.getHeight());
        // Text taller than the viewport brings a scroll bar, which takes width and so changes the
        // wrapping: the text is laid out a second time, narrower. With a viewport 200 wide, a
        // border of 5 and a bar of 8, the first pass wraps at 190, the second at 182, and the view
        // becomes 192 wide.
        if (h > viewport_->getHeight()) {
            const int bar = viewport_->getScrollBarThickness();
            layout_.createLayout(text_, float(w - 2 * borderX_ - bar));
            setSize(viewport_->getWidth() - bar, int(float(2 * borderY_) + layout_.getHeight()));
        } else {
            setSize(viewport_->getWidth(), h);
        }
    }
    repaint();
}

juce::String HypertextComponent::verifyText(const juce::String &text, const juce::Font &, const juce::Colour &) {
    // Nothing before it, or whitespace before it, means that the piece needs no leading spaces of
    // its own. Unlike appendText this changes no state, so it can be asked in advance.
    if (last_ == 0 || juce::CharacterFunctions::isWhitespace(last_))
        return without_leading_spaces(text);
    const juce::String trimmed = without_leading_spaces(text);
    if (trimmed.isNotEmpty() && is_joining_punctuation(trimmed[0]))
        return trimmed;
    return text;
}

// The joining rule of verifyText, on the bytes: a pass appends every piece
// through here, and each String look-up by index counts from the start.
juce::String HypertextComponent::appendText(const juce::String &text, const juce::Font &font,
                                            const juce::Colour &colour) {
    static const juce::String space(" ");
    // last_ is 0 while the text is empty; that counts as joined, so a text never begins with a
    // separating space.
    const bool joined = last_ == 0 || is_space(last_);
    const char *bytes = text.toRawUTF8();
    const char *rest = bytes;
    while (*rest == ' ')
        ++rest;
    const juce::juce_wchar restFirst = juce::CharPointer_UTF8(rest).operator*();
    // Leading spaces go in two cases: after "a " the piece " b" becomes "b", and after "a" the
    // piece " ,b" becomes ",b". After "a" the piece " b" keeps its space, which then serves as the
    // separator.
    const bool trim = rest != bytes && (joined || (restFirst != 0 && is_joining_punctuation(restFirst)));
    const juce::String piece = trim ? juce::String(juce::CharPointer_UTF8(rest)) : text;
    if (!joined && !trim) {
        // An empty piece reads as starting with neither, so it adds the space.
        const juce::juce_wchar first = juce::CharPointer_UTF8(bytes).operator*();
        // "hello" then "you" comes here: a space is pushed in the new piece's style and length_
        // goes from 5 to 6, then to 9 with the piece.
        if (first == 0 || (!is_space(first) && !is_joining_punctuation(first))) {
            push(space, font, colour);
            ++length_;
            last_ = ' ';
        }
    }
    if (piece.isNotEmpty()) {
        push(piece, font, colour);
        // One walk yields both the count of characters, not bytes, and the last character, which
        // decides how the next piece joins.
        int n = 0;
        juce::juce_wchar c = 0;
        for (auto p = piece.getCharPointer(); !p.isEmpty(); ++n)
            c = p.getAndAdvance();
        length_ += n;
        last_ = c;
    }
    return piece;
}

void HypertextComponent::push(const juce::String &piece, const juce::Font &font, juce::Colour colour) {
    // Only the newest waiting piece is compared, as merging with an older one would change the
    // order of the text.
    if (!pending_.empty() && pending_.back().colour == colour && pending_.back().font == font)
        pending_.back().text += piece;
    else
        pending_.push_back({piece, font, colour});
}

namespace {

// The range must hold at least one piece: an empty one would split into itself without end. settle
// returns early on an empty list for that reason.
template <class It> juce::AttributedString joined(It from, It to) {
    juce::AttributedString out;
    if (to - from == 1) {
        out.append(from->text, from->font, from->colour);
        return out;
    }
    const It middle = from + (to - from) / 2;
    out = joined(from, middle);
    out.append(joined(middle, to));
    return out;
}

} // namespace

// Const so that getText can call it; text_ and pending_ are mutable for this. Where the text waits
// changes, not what it says.
void HypertextComponent::settle() const {
    if (pending_.empty())
        return;
    text_.append(joined(pending_.cbegin(), pending_.cend()));
    pending_.clear();
}

void HypertextComponent::appendLink(const juce::String &text, const juce::String &target,
                                    const juce::String &tooltip, const juce::Font &font,
                                    const juce::Colour &colour) {
    // The range is counted back from the end, which leaves a separating space outside the link.
    // After "see", the link "here" makes the length 3 + 1 + 4 = 8 and gets the range 4 to 8.
    const juce::String piece = appendText(text, font, colour);
    const int end = length_;
    links_.add(new Link(text, target, tooltip, end - piece.length(), end));
}

// The pressed link goes with the links: a release after the text changed
// must not match the link that took its place in memory.
void HypertextComponent::clear() {
    text_.clear();
    pending_.clear();
    links_.clear();
    pressed_ = nullptr;
    last_ = 0;
    length_ = 0;
}

// Finds the line under the pointer, then a link's run in it, then a glyph of that run. link is
// written only when the result is true, so callers must not use it otherwise.
bool HypertextComponent::isMouseOverLink(const juce::MouseEvent &event, Link *&link) {
    const int ex = event.getPosition().x, ey = event.getPosition().y;
    for (const juce::TextLayout::Line &line : layout_) {
        const juce::Rectangle<float> b = line.getLineBounds();
        const float left = float(borderX_) + b.getX(), top = float(borderY_) + b.getY();
        if (!(left <= float(ex) && float(ex) < left + b.getWidth() && top <= float(ey) &&
              float(ey) < top + b.getHeight()))
            continue;
        // Glyph positions are counted within the layout, so the border that paint adds has to be
        // added here too. Changing one without the other would shift the links away from their
        // text.
        const float lineStart = line.getLineBoundsX().getStart() + float(borderX_);
        for (Link *candidate : links_) {
            const int s = candidate->start, e = juce::jmax(candidate->start, candidate->end);
            for (const juce::TextLayout::Run *run : line.runs) {
                if (run->stringRange.getStart() > s || run->stringRange.getEnd() < e)
                    continue;
                for (const juce::TextLayout::Glyph &glyph : run->glyphs) {
                    const float edge = lineStart + glyph.anchor.x;
                    if (edge <= float(ex) && float(ex) < edge + glyph.width) {
                        link = candidate;
                        return true;
                    }
                }
            }
        }
        // The pointer was inside this line, so the lines after it are not searched.
        return false;
    }
    return false;
}

void HypertextComponent::mouseMove(const juce::MouseEvent &event) {
    Link *link = nullptr;
    if (isMouseOverLink(event, link)) {
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        setTooltip(link->tooltip);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        setTooltip({});
    }
}

void HypertextComponent::mouseDown(const juce::MouseEvent &event) {
    Link *link = nullptr;
    if (isMouseOverLink(event, link)) {
        // Kept until the release: a click counts when mouseUp finds the same link again.
        pressed_ = link;
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }
    setTooltip({});
}

void HypertextComponent::mouseUp(const juce::MouseEvent &event) {
    Link *link = nullptr;
    if (isMouseOverLink(event, link) && link == pressed_) {
        // A copy: a listener may clear the view and with it the link.
        juce::String target = link->target;
        // Listeners may add or remove others while being told. The loop runs over a copy and asks
        // the live list before each call, so one removed meanwhile is not called.
        const juce::Array<Listener *> listeners = listeners_;
        juce::Component::SafePointer<HypertextComponent> alive(this);
        for (int i = listeners.size(); --i >= 0;) {
            if (!listeners_.contains(listeners[i]))
                continue;
            listeners[i]->linkClicked(this, target);
            // A listener may delete this view. After that no member may be touched, not even
            // pressed_ below.
            if (!alive)
                return;
        }
    }
    pressed_ = nullptr;
}

void HypertextComponent::paint(juce::Graphics &g) {
    // Draws the layout that relayout left behind; pieces appended since then stay unseen until the
    // next one.
    layout_.draw(g, juce::Rectangle<float>(float(borderX_), float(borderY_), layout_.getWidth(), layout_.getHeight()));
}

void HypertextComponent::resized() {
    // The setSize inside relayout comes back here; the flag stops it from starting another layout.
    if (!relayingOut_)
        relayout();
}
