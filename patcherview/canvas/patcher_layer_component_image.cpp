/*
** patcherview/canvas/patcher_layer_component_image.cpp
** The image cache of a layer: the visible part of the layer's children
** rendered at the display's pixel scale, and rendered again only where
** something was invalidated since (a box repainted over some patch
** lines redraws those lines alone, not all of them).
*/
#include "patcherview/canvas/patcher_layer_component.h"

#include <algorithm>
#include <cmath>

using LayerImage = PatcherLayerComponent::PatcherLayerComponentImage;

LayerImage::PatcherLayerComponentImage(juce::Component &owner) : owner_(owner) {}

LayerImage::~PatcherLayerComponentImage() = default;

juce::Rectangle<int> LayerImage::getBoundsOfChildComponents() const {
    juce::Rectangle<int> all;
    for (auto *child : owner_.getChildren())
        all = all.isEmpty() ? child->getBounds() : all.getUnion(child->getBounds());
    return all;
}

// Each ancestor cuts the area down to what it shows of its children; the
// top one's own bounds are where it stands on the screen.
juce::Rectangle<int> LayerImage::getVisibleBoundsOfOwner() const {
    juce::Rectangle<int> area = owner_.getLocalBounds();
    juce::Component *at = &owner_;
    for (auto *up = owner_.getParentComponent(); up; up = up->getParentComponent()) {
        area = up->getLocalArea(at, area).getIntersection(up->getLocalBounds());
        at = up;
    }
    return owner_.getLocalArea(at, area);
}

juce::Rectangle<int> LayerImage::getBounds() const {
    return getBoundsOfChildComponents().getIntersection(getVisibleBoundsOfOwner());
}

void LayerImage::makeImageCurrent(juce::Rectangle<int> pixels) {
    const int width = std::max(1, pixels.getWidth());
    const int height = std::max(1, pixels.getHeight());
    if (image_.isValid() && image_.getWidth() == width && image_.getHeight() == height)
        return;
    const bool opaque = owner_.isOpaque();
    image_ = juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, !opaque);
    valid_.clear();
}

// A scroll moves the visible part under an image of the same size: what
// is still visible moves with it when whole pixels carry it; otherwise
// (a fractional pixel scale) nothing in the image is valid where it now
// stands.
void LayerImage::followVisibleArea(juce::Rectangle<int> bounds) {
    const juce::Point<int> from = origin_;
    origin_ = bounds.getPosition();
    if (from == origin_ || valid_.isEmpty())
        return;
    const float whole = std::round(scale_);
    if (whole != scale_ || whole < 1) {
        valid_.clear();
        return;
    }
    const juce::Point<int> shift = (from - origin_) * int(whole);
    image_.moveImageSection(shift.x, shift.y, 0, 0, image_.getWidth(), image_.getHeight());
    valid_.clipTo(bounds);
}

void LayerImage::render(juce::Rectangle<int> bounds) {
    juce::Graphics ig(image_);
    ig.addTransform(juce::AffineTransform::scale(scale_));
    ig.setOrigin(-bounds.getPosition());
    if (valid_.getNumRectangles() > max_invalid_pieces)
        valid_.clear();
    for (const auto &piece : valid_)
        ig.excludeClipRegion(piece);
    if (!owner_.isOpaque()) {
        auto &low = ig.getInternalContext();
        low.setFill(juce::Colours::transparentBlack);
        low.fillRect(bounds, true);
        low.setFill(juce::Colours::black);
    }
    owner_.paintEntireComponent(ig, true);
    renders_++;
}

void LayerImage::paint(juce::Graphics &g) {
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> bounds = getBounds();
    if (bounds.isEmpty())
        return;
    const juce::Rectangle<int> pixels = (bounds.toFloat() * scale).getSmallestIntegerContainer();
    if (scale != scale_) {
        valid_.clear();
        scale_ = scale;
    }
    makeImageCurrent(pixels);
    followVisibleArea(bounds);
    if (!valid_.containsRectangle(bounds))
        render(bounds);
    valid_ = bounds;
    g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
    const auto place =
        juce::AffineTransform::scale(float(bounds.getWidth()) / float(image_.getWidth()),
                                     float(bounds.getHeight()) / float(image_.getHeight()))
            .translated(float(bounds.getX()), float(bounds.getY()));
    g.drawImageTransformed(image_, place, false);
}

bool LayerImage::invalidateAll() {
    valid_.clear();
    return true;
}

bool LayerImage::invalidate(const juce::Rectangle<int> &area) {
    valid_.subtract(area);
    return true;
}

void LayerImage::releaseResources() { image_ = juce::Image(); }
