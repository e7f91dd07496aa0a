/*
** graphics/input/monitor.cpp
** Displays in global coordinates, in the toolkit's order: their whole and
** work areas, their scale factors, and points moved between the desktop's
** interface scale and unscaled pixels.
*/
#include "graphics/input/toolkit_running.h"

#include "qor/jgraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace {

// Answers questions about the displays' areas and scale factors, and converts points by the
// desktop's global scale. Display queries start from this pointer, which is null while the toolkit
// is not running, so the desktop is not asked for then. The lookups pass the null on, and the
// exported functions turn it into a count of 0, an empty rectangle or a scale of 1. The pointers
// belong to the toolkit and are used within one call, not kept.
const juce::Displays *displays() {
    return qor::toolkit_running() ? &juce::Desktop::getInstance().getDisplays() : nullptr;
}

// The display at an index; null for any index out of range, negative ones
// included.
const juce::Displays::Display *display_at(qlong index) {
    const juce::Displays *all = displays();
    // The range is checked before the index is narrowed to int and before getReference, which
    // relies on a valid index.
    if (!all || index < 0 || index >= all->displays.size())
        return nullptr;
    return &all->displays.getReference(int(index));
}

void set_rect(qrect *rect, juce::Rectangle<int> r) {
    if (rect)
        *rect = {double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
}

juce::Rectangle<int> area_of(const juce::Displays::Display &d, qlong workarea) {
    return workarea ? d.userArea : d.totalArea;
}

// Coordinates are cut toward zero to whole units, so 10.9 is looked up as 10.
const juce::Displays::Display *display_for(double x, double y) {
    const juce::Displays *all = displays();
    return all ? all->getDisplayForPoint({int(x), int(y)}) : nullptr;
}

qpt rescale(double x, double y, bool divide) {
    const float scale = qor::toolkit_running() ? juce::Desktop::getInstance().getGlobalScaleFactor() : 1.0f;
    // At scale 1 the point keeps its fractions; the rounding below applies to other scales alone.
    if (scale == 1.0f)
        return {x, y};
    // Rounds first, then scales and cuts toward zero. At scale 2, dividing 100.6 gives 101, 50.5,
    // then 50; multiplying that 50 gives 100, so a round trip can lose a unit.
    auto one = [&](double v) {
        const double whole = std::nearbyint(v);
        return std::trunc(divide ? whole / scale : whole * scale);
    };
    return {one(x), one(y)};
}

} // namespace

extern "C" {

qlong jmonitor_getnumdisplays(void) {
    const juce::Displays *all = displays();
    return all ? all->displays.size() : 0;
}

// An index out of range still writes the rectangle, as all zeros.
void jmonitor_getdisplayrect(qlong workarea, qlong displayindex, qrect *rect) {
    const juce::Displays::Display *d = display_at(displayindex);
    set_rect(rect, d ? area_of(*d, workarea) : juce::Rectangle<int>());
}

void jmonitor_getdisplayrect_foralldisplays(qlong workarea, qrect *rect) {
    const juce::Displays *all = displays();
    set_rect(rect, all ? all->getTotalBounds(workarea != 0) : juce::Rectangle<int>());
}

void jmonitor_getdisplayrect_forpoint(qpt *pt, qlong workarea, qrect *rect) {
    const juce::Displays::Display *d = pt ? display_for(pt->x, pt->y) : nullptr;
    set_rect(rect, d ? area_of(*d, workarea) : juce::Rectangle<int>());
}

double jmonitor_getdisplayscalefactor(qlong displayindex) {
    const juce::Displays::Display *d = display_at(displayindex);
    return d ? d->scale : 1.0;
}

double jmonitor_getdisplayscalefactor_forpoint(double x, double y) {
    const juce::Displays::Display *d = display_for(x, y);
    return d ? d->scale : 1.0;
}

qpt jmonitor_scale_pt(double x, double y) { return rescale(x, y, true); }

qpt jmonitor_unscale_pt(double x, double y) { return rescale(x, y, false); }

} // extern "C"
