/*
** patcherview/overlays/patcher_component_disable_screen.cpp
** The disable screen: on top of the canvas, as large as it.
*/
#include "patcherview/overlays/patcher_component_disable_screen.h"

#include "patcherview/canvas/patcher_component.h"

// Covers the canvas as its topmost child with a translucent wash, and listens to the canvas so
// that each resize is matched; the canvas must outlive it.
PatcherComponentDisableScreen::PatcherComponentDisableScreen(PatcherComponent *canvas)
    : canvas_(canvas) {
    setAlwaysOnTop(true);
    canvas->addAndMakeVisible(this);
    setBounds(canvas->getLocalBounds());
    canvas->addComponentListener(this);
}

PatcherComponentDisableScreen::~PatcherComponentDisableScreen() {
    canvas_->removeComponentListener(this);
}

void PatcherComponentDisableScreen::componentMovedOrResized(juce::Component &c, bool, bool) {
    // Local bounds, since a child's position is relative to the canvas: a mere move changes
    // nothing.
    setBounds(c.getLocalBounds());
}

void PatcherComponentDisableScreen::paint(juce::Graphics &g) {
    g.fillAll(juce::Colour(245, 245, 245).withAlpha(0.7f));
}
