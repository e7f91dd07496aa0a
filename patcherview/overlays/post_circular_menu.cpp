/*
** patcherview/overlays/post_circular_menu.cpp
** The action menu's button: its strip on a box and its drawing.
*/
#include "patcherview/overlays/post_circular_menu.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/symbol.h"

namespace {
// Two independent static helpers for a box's round button, one drawing it and one testing whether
// the pointer is on the strip that offers it; neither keeps any state.
constexpr double kStripWidth = 6;
constexpr double kLowest = 8;
} // namespace

void PostCircularMenu::paintLogoCircle(juce::Graphics &g, int origin, int diameter,
                                       bool highlighted, bool pressed) {
    juce::Colour fill = juce::Colour(0xffd8d8d8), ink = juce::Colour(0xff4a4a4a);
    jcolor_getjucecolor(gensym("patcher_circle_fill"), fill);
    jcolor_getjucecolor(gensym("patcher_circle_outline"), ink);
    const float o = float(origin), d = float(diameter);
    g.setColour(fill);
    g.fillEllipse(o, o, d, d);
    juce::Path triangle;
    // For origin 0 and diameter 20 the corners are (7, 5), (15, 10) and (7, 15), pointing right.
    triangle.addTriangle(o + 0.35f * d, o + 0.25f * d, o + 0.75f * d, o + 0.5f * d,
                         o + 0.35f * d, o + 0.75f * d);
    g.setColour(highlighted || pressed ? ink.darker(0.7f) : ink);
    g.fillPath(triangle);
}

bool PostCircularMenu::isPointOverButton(BoxComponent *box, const juce::MouseEvent &e) {
    PatcherComponent *canvas = box->getPatcherComponent();
    if (!canvas)
        return false;
    const juce::MouseEvent local = e.getEventRelativeTo(canvas);
    double px = 0, py = 0;
    // The box's bounds are in canvas units, so the pointer is converted to them before comparing.
    canvas->componentPositionToCanvas(canvas, local.x, local.y, px, py);
    double x = 0, y = 0, w = 0, h = 0;
    box->getBoundsCanvasRelative(x, y, w, h);
    if (h < kLowest)
        return false;
    const double m = BoxComponent::getMargin();
    const double left = x + m, top = y + m, bottom = y + h - m;
    // Top and bottom each lose a tenth of the height. If the margin were 2, a box at (100, 50) of
    // height 30 would accept x from 102 up to 108 and y from 55 up to 75, upper limits excluded.
    return px >= left && px < left + kStripWidth && py >= top + h / 10 && py < bottom - h / 10;
}
