/*
** browser/results/photo_grid_component.cpp
** The legacy photo grid: a viewport over its tiles, regenerated from the
** owner's items.
*/
#include "browser/results/photo_grid_component.h"

#include "browser/results/photo_grid_content_component.h"

// Shows the tile content in a viewport that scrolls vertically only. Both regenerating and
// resizing end in a layout for the width the viewport can show, so tile sizes follow the box.
PhotoGridComponent::PhotoGridComponent(object *controller, object *owner, object *view)
    : view_(view), controller_(controller), owner_(owner),
      content_(std::make_unique<PhotoGridContentComponent>(controller, owner, view)) {
    viewport_.setViewedComponent(content_.get(), false);
    viewport_.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport_);
    regenerateContent();
}

// The viewport was told not to own the content, and content_ is destroyed before viewport_, so the
// link is cut first.
PhotoGridComponent::~PhotoGridComponent() { viewport_.setViewedComponent(nullptr, false); }

void PhotoGridComponent::regenerateContent() {
    content_->regenerate();
    content_->layout(viewport_.getMaximumVisibleWidth());
}

void PhotoGridComponent::resized() {
    viewport_.setBounds(getLocalBounds());
    content_->layout(viewport_.getMaximumVisibleWidth());
}

DragListGrid *photo_grid_new(object *draglist, object *owner, object *view) {
    return new PhotoGridComponent(draglist, owner, view);
}
