/*
** graphics/lookandfeel/qor_look_and_feel_scrollbars.cpp
** Scroll bars of the application's look: no track, no arrow buttons, a
** rounded thumb; themed and outlined when the bars fade out, plain grey
** (and only when there is something to scroll) when they stay.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "graphics/lookandfeel/theme_colour.h"

void QorLookAndFeel::drawScrollbarButton(juce::Graphics &, juce::ScrollBar &, int, int, int, bool,
                                         bool, bool) {}

juce::ImageEffectFilter *QorLookAndFeel::getScrollbarEffect() { return nullptr; }

int QorLookAndFeel::getDefaultScrollbarWidth() { return 15; }

int QorLookAndFeel::getScrollbarButtonSize(juce::ScrollBar &) { return 0; }

int QorLookAndFeel::getScrollbarFadeOutTime() { return 0; }

void QorLookAndFeel::drawScrollbar(juce::Graphics &g, juce::ScrollBar &bar, int x, int y, int,
                                   int, bool isScrollbarVertical, int thumbStartPosition,
                                   int thumbSize, bool isMouseOver, bool isMouseDown) {
    if (thumbSize <= 0)
        return;
    const bool fades = getScrollbarFadeOutTime() > 0;
    const bool pointed = isMouseOver || isMouseDown;
    const float thickness = fades ? 7.0f : 8.0f, inset = fades ? 2.0f : 4.0f;
    const float start = float(thumbStartPosition) + 4, length = float(thumbSize) - 8;
    // A thumb squeezed below its rounded ends has nothing left to draw.
    if (length <= 0)
        return;
    const juce::Rectangle<float> thumb =
        isScrollbarVertical ? juce::Rectangle<float>(float(x) + inset, start, thickness, length)
                            : juce::Rectangle<float>(start, float(y) + inset, length, thickness);
    if (fades) {
        g.setColour(qor::theme_colour(pointed ? "scrollbar_fading_mouseover"
                                              : "scrollbar_fading_nonmouseover"));
        g.fillRoundedRectangle(thumb, 4.0f);
        g.setColour(juce::Colours::white.withAlpha(0.92f));
        g.drawRoundedRectangle(thumb, 4.0f, 0.4f);
        return;
    }
    if (bar.getCurrentRangeSize() >= bar.getRangeLimit().getLength())
        return;
    const juce::uint8 grey = pointed ? 125 : 193;
    g.setColour(juce::Colour(grey, grey, grey));
    g.fillRoundedRectangle(thumb, 4.0f);
}
