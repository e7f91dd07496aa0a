/*
** dataview/console/event_viewer_component.cpp
** Painting a console row: from the left a badge for a row's number, its
** age, the poster's name and a bullet in bold, then the text wrapped to
** the row's width; and the list's life around it.
*/
#include "dataview/console/event_viewer_component.h"

#include <cmath>

namespace qor {

EventViewerComponent::EventViewerComponent(QorWindowEventViewerModel &model)
    : list_("eventviewer", this), model_(model) {
    // A provisional width for wrapping, used until resized() sets the list's real row width.
    model_.setDestinationWidth(500);
    list_.setLineHeight(getLineHeightForFontHeight());
    list_.setMultipleSelectionEnabled(true);
    list_.setColour(IrregularListBox::backgroundColourId, model_.getBackgroundColor());
    addAndMakeVisible(list_);
    model_.updateData();
    refresh();
    startTimer(kTimeStampPeriodMs);
}

EventViewerComponent::~EventViewerComponent() { stopTimer(); }

// The product is cut to whole pixels: a font height of 13 gives 19.5 and so 19. Painting, striping
// and the list box all use this value, so their rows line up.
int EventViewerComponent::getLineHeightForFontHeight() const {
    return static_cast<int>(model_.getFont().getHeight() * 1.5f);
}

void EventViewerComponent::fontChanged() {
    list_.setLineHeight(getLineHeightForFontHeight());
    repaint();
}

void EventViewerComponent::resized() {
    list_.setBounds(getLocalBounds());
    // The order matters: the bounds decide the visible row width, the model needs that width to
    // wrap, and updateContent then lays out rows with the new wrapping.
    model_.setDestinationWidth(list_.getVisibleRowWidth());
    list_.updateContent();
}

void EventViewerComponent::refresh() {
    // Row numbers may mean other rows after a change, so the hover is dropped until the mouse next
    // moves. Only the last row is repainted explicitly, after the model has recalculated it.
    hoverRow_ = -1;
    model_.recalculateLastRow();
    list_.updateContent();
    const int rows = model_.getCachedNumRows();
    if (rows > 0)
        list_.repaintRow(rows - 1);
}

void EventViewerComponent::scrollToEnd(bool useCachedCount) {
    const int n = useCachedCount ? model_.getCachedNumRows() : model_.getNumRows();
    if (n != 0)
        list_.scrollToEnsureRowIsOnscreen(n);
}

// Paints from left to right: x is where the next part starts, and each part that is shown moves it
// on, so the text gets whatever width is left.
void EventViewerComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                                            bool selected) {
    const juce::Colour background =
        selected ? model_.getSelectedBackgroundRowColor(row) : model_.getBackgroundRowColor(row);
    g.setColour(background);
    g.fillRect(0, 0, width, height);

    const juce::Font font = model_.getFont();
    const juce::Font bold = font.boldened();
    const float lineHeight = static_cast<float>(getLineHeightForFontHeight());
    const float fontHeight = font.getHeight();
    // Centres the font within the first line: with ascent 9, font height 12 and line height 18 the
    // baseline is 9 + 9 - 6 = 12.
    const float baseline = std::round(font.getAscent() + lineHeight / 2 - fontHeight / 2);
    const bool hovering = row == hoverRow_;

    float x = 10.0f;
    // A value of 0 means no badge, and x then stays at 10.
    if (const long value = model_.getBadgeForRow(row)) {
        const juce::String number(static_cast<juce::int64>(value));
        const float textWidth = bold.getStringWidthFloat(number);
        // Short numbers get a circle and longer ones a wider ellipse. At line height 18 the least
        // width is 12.6, so a number 7 wide (11 with its margin) sits in a circle.
        const float b = std::max(textWidth + 4.0f, 0.7f * lineHeight);
        g.setColour(juce::Colour::fromRGB(95, 173, 210));
        g.fillEllipse(8.0f, 0.15f * lineHeight, b, 0.7f * lineHeight);
        g.setColour(juce::Colours::white);
        g.setFont(bold);
        g.drawSingleLineText(number, static_cast<int>(std::round(8.0f + b / 2 - textWidth / 2)),
                             static_cast<int>(baseline));
        // The badge ends at 8 + b, so this leaves 7 pixels before the next part.
        x = b + 15.0f;
    }
    if (model_.getShowTimes()) {
        const float stampWidth = model_.getTimeStampWidth();
        g.setColour(background.withMultipliedBrightness(0.9f));
        g.fillRoundedRectangle(x - 4.0f, 0.05f * lineHeight, stampWidth + 10.0f, 0.9f * lineHeight,
                               9.0f);
        g.setColour(model_.getObjectTextColor(row, hovering));
        g.setFont(font);
        g.drawText(model_.getTimeStampForRow(row),
                   juce::Rectangle<float>(x - 4.0f, 0.0f, stampWidth + 10.0f, lineHeight),
                   juce::Justification::centred, false);
        // The rounded background ends 6 pixels past the stamp's width, so 12 leaves a gap of 6
        // after it.
        x += stampWidth + 12.0f;
    }
    juce::String name, text;
    float prefixWidth = 0;
    model_.getDataForRow(row, name, prefixWidth, text);
    if (name.isNotEmpty()) {
        const juce::String label = name + juce::String::fromUTF8(" \xe2\x80\xa2 ");
        const float labelWidth = bold.getStringWidthFloat(label);
        // There is no left limit at x: hovering over the badge or time stamp highlights the name
        // too.
        const bool onName =
            hovering && hoverX_ >= 0 && static_cast<float>(hoverX_) < x + labelWidth;
        g.setColour(model_.getObjectTextColor(row, onName));
        g.setFont(bold);
        g.drawSingleLineText(label, static_cast<int>(x), static_cast<int>(baseline));
        x += labelWidth;
    }
    g.setColour(model_.getTextRowColor(row));
    const float wrap = static_cast<float>(width) - (x + 5.0f);
    const float h = static_cast<float>(height);
    juce::GlyphArrangement glyphs;
    // The width is kept at 1 or more for rows too narrow for their prefix. The last argument is
    // the extra space between lines: with line height 18, font height 12 and a row 54 high it is
    // 16.8 - 12 = 4.8, so wrapped lines step by 16.8 and draw slightly closer than the full line
    // height.
    glyphs.addJustifiedText(font, text, x, baseline, std::max(1.0f, wrap),
                            juce::Justification::left,
                            lineHeight * (h - 0.2f * lineHeight) / h - fontHeight);
    glyphs.draw(g);
}

void EventViewerComponent::paintBackground(juce::Graphics &g, int, int, int, int height) {
    const int lineHeight = getLineHeightForFontHeight();
    // The content is as high as all rows: the list box keeps that sum.
    int next = model_.getCachedNumRows();
    auto &viewport = list_.getViewport();
    // This is where the rows end in view coordinates: content 180 high, scrolled by 0, starts the
    // stripes at 180. When the rows reach past the bottom, top is at least height and nothing is
    // painted. Counting on from the row count keeps the stripe pattern unbroken.
    const int top = viewport.getViewedComponent()->getHeight() - viewport.getViewPositionY();
    for (int y = top; y < height; y += lineHeight, ++next) {
        g.setColour(model_.getBackgroundRowColor(next));
        g.fillRect(0, y, getWidth(), lineHeight);
    }
}

void EventViewerComponent::listBoxItemMouseMoved(int row, const juce::MouseEvent &e) {
    const auto at = e.getPosition();
    if (row == hoverRow_ && at.x == hoverX_ && at.y == hoverY_)
        return;
    const int previous = hoverRow_;
    hoverRow_ = row;
    hoverX_ = at.x;
    hoverY_ = at.y;
    // The row left behind is repainted to lose its highlight. When the mouse stays in one row,
    // this same call refreshes it, so the second repaint is needed only for a different row.
    if (previous >= 0)
        list_.repaintRow(previous);
    if (row != previous && row != -1)
        list_.repaintRow(row);
    model_.mouseIsOverRow(row);
}

void EventViewerComponent::timerCallback() {
    // Ages grow even when no new rows arrive, so the stamps need repainting; with times hidden the
    // tick does nothing.
    if (model_.getShowTimes())
        repaint();
}

} // namespace qor
