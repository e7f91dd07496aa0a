/*
** patcherview/canvas/patcher_layer_component.h
** A layer of the canvas: a component that fills the canvas and holds box,
** patch-line or tool components. A layer may be drawn from a cached image
** that is re-rendered only where it became invalid, at the display's
** pixel scale.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherLayerComponent : public juce::Component {
public:
    class PatcherLayerComponentImage;

    PatcherLayerComponent();
    ~PatcherLayerComponent() override;

    // True: the layer draws from a new, empty image cache; false: drops it.
    void setBufferLayerToImage(bool buffer);
    // The layer's image cache, or null when it does not buffer.
    PatcherLayerComponentImage *getLayerImage() const;
};

// The cache itself. The valid area is in the owner's coordinates; the
// image covers the visible part of the owner's children at the display's
// pixel scale, and only what was invalidated there is rendered again.
class PatcherLayerComponent::PatcherLayerComponentImage : public juce::CachedComponentImage {
public:
    // More invalid pieces than this and the whole visible part is rendered.
    static constexpr int max_invalid_pieces = 10;

    explicit PatcherLayerComponentImage(juce::Component &owner);
    ~PatcherLayerComponentImage() override;

    void paint(juce::Graphics &g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int> &area) override;
    void releaseResources() override;

    // The visible part of the owner's children, in the owner's coordinates.
    juce::Rectangle<int> getBounds() const;
    juce::Rectangle<int> getBoundsOfChildComponents() const;
    juce::Rectangle<int> getVisibleBoundsOfOwner() const;

    // How many times the owner was rendered into the image (tests, bench).
    int renders() const { return renders_; }
    const juce::Image &getImage() const { return image_; }
    const juce::RectangleList<int> &getValidArea() const { return valid_; }
    float getPixelScale() const { return scale_; }

private:
    void makeImageCurrent(juce::Rectangle<int> pixels);
    void followVisibleArea(juce::Rectangle<int> bounds);
    void render(juce::Rectangle<int> bounds);

    juce::Image image_;
    juce::RectangleList<int> valid_;
    juce::Component &owner_;
    float scale_ = 1.0f;
    // The owner's point at the image's top-left corner.
    juce::Point<int> origin_;
    int renders_ = 0;
};
