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

t_photogrid *PhotoGrid2Component::box() const { return content_->getBox(); }

// The tiles' content is never less than 100 high, the box often more: the
// grid's background goes on below the last row.
void PhotoGrid2Component::paint(juce::Graphics &g) {
    if (t_photogrid *x = box())
        g.fillAll(qor::photogrid::colour(x->bgcolor));
}
