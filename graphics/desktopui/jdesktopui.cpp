/*
** graphics/desktopui/jdesktopui.cpp
** The exported overlay-window functions over DesktopUIComponent. A handle
** is checked against the live windows, so that a window that went with
** its owner is ignored like a null one.
*/
#include "graphics/desktopui/desktop_ui_component.h"

#include "core/utilities/c_edge.h"
#include "qor/jdesktopui.h"

#include <cmath>

namespace {

// Halves away from zero, as a user reading the numbers expects.
int nearest(double v) { return int(std::lround(v)); }

// Each number is rounded on its own, so the right and bottom edges can land a pixel away from
// their own rounding: x 10.4 with width 20.4 gives 10 and 20, an edge at 30, though 30.8 would
// round to 31.
juce::Rectangle<int> rounded(const qrect &r) {
    return {nearest(r.x), nearest(r.y), nearest(r.width), nearest(r.height)};
}

} // namespace

extern "C" {

t_jdesktopui *jdesktopui_new(object *owner, t_jdesktopui_flags flags, qrect rect) {
    if (!owner)
        return nullptr;
    return qor::edge(static_cast<t_jdesktopui *>(nullptr), [&] {
        // The component's pointer is not kept here. The caller gets a handle, and the other
        // functions find the component again through fromHandle.
        return (new DesktopUIComponent(owner, flags, rounded(rect)))->handle();
    });
}

// A handle that matches no live window gives null, and deleting null does nothing, so no test is
// needed.
void jdesktopui_destroy(t_jdesktopui *x) { delete DesktopUIComponent::fromHandle(x); }

void jdesktopui_setvisible(t_jdesktopui *x, qlong visible) {
    if (auto *c = DesktopUIComponent::fromHandle(x))
        c->setShown(visible != 0);
}

void jdesktopui_setalwaysontop(t_jdesktopui *x, qlong alwaysontop) {
    if (auto *c = DesktopUIComponent::fromHandle(x))
        c->setAlwaysOnTop(alwaysontop != 0);
}

void jdesktopui_setrect(t_jdesktopui *x, qrect rect) {
    if (auto *c = DesktopUIComponent::fromHandle(x))
        c->setBounds(rounded(rect));
}

// The zeros are written before the handle is looked up, so a caller whose window is gone reads an
// empty rectangle and not whatever its variable held before.
void jdesktopui_getrect(t_jdesktopui *x, qrect *rect) {
    if (!rect)
        return;
    *rect = {0, 0, 0, 0};
    if (auto *c = DesktopUIComponent::fromHandle(x)) {
        const juce::Rectangle<int> b = c->getBounds();
        *rect = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    }
}

// Only the corner moves; the size stays as jdesktopui_setrect or the constructor left it.
void jdesktopui_setposition(t_jdesktopui *x, double left, double top) {
    if (auto *c = DesktopUIComponent::fromHandle(x))
        c->setTopLeftPosition(nearest(left), nearest(top));
}

void jdesktopui_setfadetimes(t_jdesktopui *x, int fade_in_ms, int fade_out_ms) {
    if (auto *c = DesktopUIComponent::fromHandle(x))
        c->setFadeTimes(fade_in_ms, fade_out_ms);
}

t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *x) {
    auto *c = DesktopUIComponent::fromHandle(x);
    return c ? c->currentGraphics() : nullptr;
}

void jdesktopui_redraw(t_jdesktopui *x) {
    if (auto *c = DesktopUIComponent::fromHandle(x))
        c->repaint();
}

// The rectangle is in the component's own coordinates, unlike the one for jdesktopui_setrect. A
// side under half a pixel rounds to 0, which leaves no area to redraw.
void jdesktopui_redrawrect(t_jdesktopui *x, qrect rect) {
    if (auto *c = DesktopUIComponent::fromHandle(x))
        c->repaint(rounded(rect));
}

} // extern "C"
