/*
** browser/results/photo_grid2_component.cpp
** A "photogrid" box in one view.
*/
#include "browser/results/photo_grid2_component.h"

#include "browser/results/photo_grid2_content_component.h"

PhotoGrid2Component::PhotoGrid2Component(t_photogrid *box, object *view)
    : content_(std::make_unique<PhotoGrid2ContentComponent>(box, view)) {
    setViewedComponent(content_.get(), false);
    setScrollBarsShown(true, false);
}

PhotoGrid2Component::~PhotoGrid2Component() { setViewedComponent(nullptr, false); }

void PhotoGrid2Component::layout() { content_->layout(getMaximumVisibleWidth()); }

void PhotoGrid2Component::resized() {
    juce::Viewport::resized();
    layout();
}
