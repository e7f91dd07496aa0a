/*
** patcherview/components/patcher_viewport.cpp
** The scrolling viewport of a canvas.
*/
#include "patcherview/components/patcher_viewport.h"

#include "patcherview/canvas/patcher_component.h"

namespace {

PatcherViewport::MillisecondClock g_clock = nullptr;

} // namespace

PatcherViewport::PatcherViewport(PatcherComponent *canvas) : juce::Viewport(""), canvas_(canvas) {
    setWantsKeyboardFocus(false);
}

PatcherViewport::~PatcherViewport() = default;

void PatcherViewport::notifyLocked() { repaint(); }

int PatcherViewport::getViewPositionX() const { return deadline_ ? target_x_ : juce::Viewport::getViewPositionX(); }

int PatcherViewport::getViewPositionY() const { return deadline_ ? target_y_ : juce::Viewport::getViewPositionY(); }

void PatcherViewport::setViewPosition(int x, int y) { juce::Viewport::setViewPosition(x, y); }

void PatcherViewport::setViewPosition(int x, int y, int) { juce::Viewport::setViewPosition(x, y); }

void PatcherViewport::constrainVisibleArea() {}

void PatcherViewport::paint(juce::Graphics &) {}

void PatcherViewport::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) {
    juce::Viewport::mouseWheelMove(e, wheel);
}

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &) {}

void PatcherViewport::timerCallback() {}

void PatcherViewport::setMillisecondClock(MillisecondClock clock) { g_clock = clock; }

juce::uint32 PatcherViewport::now() {
    return g_clock ? g_clock() : juce::Time::getMillisecondCounter();
}
