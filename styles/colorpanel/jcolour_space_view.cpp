/*
** styles/colorpanel/jcolour_space_view.cpp
** Painted in 2 x 2 cells and only inside the clip: the square is the
** costliest part of the picker, and most changes leave its hue alone.
*/
#include "styles/colorpanel/jcolour_space_view.h"

#include "styles/colorpanel/jcolour_selector.h"

#include <algorithm>
#include <cmath>

JColourSpaceView::JColourSpaceView(JColourSelector &picker, float &hue, float &saturation, float &brightness,
                                   int edgeSize)
    : owner(picker), h(hue), s(saturation), v(brightness), lastHue(hue), edge(edgeSize) {
    addAndMakeVisible(marker);
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

void JColourSpaceView::updateIfNeeded() {
    if (lastHue != h) {
        lastHue = h;
        repaint();
    }
    resized();
}

juce::Colour JColourSpaceView::colourAt(int x, int y) const {
    const float w = float(getWidth() - 2 * edge), hh = float(getHeight() - 2 * edge);
    const float sat = std::clamp((float(x) - float(edge)) / w, 0.0f, 1.0f);
    const float bri = std::clamp(1.0f - (float(y) - float(edge)) / hh, 0.0f, 1.0f);
    return juce::Colour(h, sat, bri, 1.0f);
}

void JColourSpaceView::paint(juce::Graphics &g) {
    const juce::Rectangle<int> clip = g.getClipBounds();
    // Starts on an even pixel and runs to an odd limit, so every cell is
    // whole whatever the clip.
    const int x0 = std::max(clip.getX(), edge) & ~1;
    const int y0 = std::max(clip.getY(), edge) & ~1;
    const int x1 = std::min(clip.getRight(), getWidth() - edge) | 1;
    const int y1 = std::min(clip.getBottom(), getHeight() - edge) | 1;
    lastHue = h;
    // The clip may be several small areas (the marker's old and new place)
    // whose bounds span much of the square: only cells inside them paint.
    for (int y = y0; y < y1; y += 2) {
        if (!g.clipRegionIntersects({x0, y, x1 - x0, 2}))
            continue;
        for (int x = x0; x < x1; x += 2) {
            if (!g.clipRegionIntersects({x, y, 2, 2}))
                continue;
            g.setColour(colourAt(x, y));
            g.fillRect(x, y, 2, 2);
        }
    }
}

void JColourSpaceView::resized() {
    const int size = 2 * edge;
    const float w = float(getWidth() - 2 * edge), hh = float(getHeight() - 2 * edge);
    marker.setBounds(int(std::lround(w * s)), int(std::lround((1.0f - v) * hh)), size, size);
}

void JColourSpaceView::mouseDown(const juce::MouseEvent &e) { mouseDrag(e); }

void JColourSpaceView::mouseDrag(const juce::MouseEvent &e) {
    const float w = float(getWidth() - 2 * edge), hh = float(getHeight() - 2 * edge);
    owner.setSV((e.position.x - float(edge)) / w, 1.0f - (e.position.y - float(edge)) / hh);
}
