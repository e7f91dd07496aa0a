/*
** styles/colorpanel/jcolour_space_view.cpp
** Painted in 2 x 2 cells and only inside the clip: the square is the
** costliest part of the picker, and most changes leave its hue alone. The
** cells of the current hue are kept in an image, so the areas a moving
** marker uncovers are copied from it.
*/
#include "styles/colorpanel/jcolour_space_view.h"

#include "styles/colorpanel/jcolour_selector.h"

#include <algorithm>
#include <cmath>

JColourSpaceView::JColourSpaceView(JColourSelector &picker, float &hue, float &saturation, float &brightness,
                                   int edgeSize)
    : owner(picker), h(hue), s(saturation), v(brightness), lastHue(hue), edge(edgeSize) {
    addAndMakeVisible(marker);
    // The edge around the cells shows the picker's grey from the kept
    // image, so the picker need not paint under the square.
    setOpaque(true);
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

// The cells whose top-left runs over the clip limited to [edge, size -
// edge): starting coordinates rounded down to even, limits up to odd, so
// every cell is whole whatever the clip.
juce::Rectangle<int> JColourSpaceView::cellsCovering(juce::Rectangle<int> clip) const {
    const int x0 = std::max(clip.getX(), edge) & ~1;
    const int y0 = std::max(clip.getY(), edge) & ~1;
    const int x1 = std::min(clip.getRight(), getWidth() - edge) | 1;
    const int y1 = std::min(clip.getBottom(), getHeight() - edge) | 1;
    if (x1 <= x0 || y1 <= y0)
        return {};
    return juce::Rectangle<int>::leftTopRightBottom(x0, y0, x1 + 1, y1 + 1);
}

// Fills the cells of an area whose corners are even into the kept image.
void JColourSpaceView::computeCells(juce::Rectangle<int> area) {
    juce::Graphics cg(cells);
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2) {
            cg.setColour(colourAt(x, y));
            cg.fillRect(x, y, 2, 2);
        }
}

void JColourSpaceView::paint(juce::Graphics &g) {
    lastHue = h;
    if (cells.getWidth() != getWidth() || cells.getHeight() != getHeight() || cellsHue != h) {
        if (cells.getWidth() != getWidth() || cells.getHeight() != getHeight())
            cells = getWidth() > 0 && getHeight() > 0 ? juce::Image(juce::Image::RGB, getWidth(), getHeight(), false)
                                                      : juce::Image();
        if (cells.isValid())
            cells.clear(cells.getBounds(), JColourSelector::backgroundColour());
        computed.clear();
        cellsHue = h;
        ++rebuilds;
    }
    if (!cells.isValid())
        return;
    // Only the cells under the clip are computed; those a marker uncovers
    // were computed by the hue's first paint and are copied.
    // A marker's move finds its cells computed: no list is built for it.
    const juce::Rectangle<int> wanted = cellsCovering(g.getClipBounds());
    if (!wanted.isEmpty() && !computed.containsRectangle(wanted)) {
        juce::RectangleList<int> missing(wanted);
        missing.subtract(computed);
        for (const juce::Rectangle<int> &area : missing)
            computeCells(area);
        computed.add(wanted);
    }
    // Nearest pixels, so that a scaled display shows sharp cells as the
    // filled rectangles would.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageAt(cells, 0, 0);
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
