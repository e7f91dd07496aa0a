/*
** patcherview/overlays/lens_holder_component.cpp
** The holder draws itself and its content into an image (the toolkit's
** component effect) and lays that image down through the path, which
** clips children as a plain clip region cannot.
*/
#include "patcherview/overlays/lens_holder_component.h"

LensHolderComponent::LensHolderComponent() {
    setComponentEffect(this);
    setOpaque(false);
}

LensHolderComponent::~LensHolderComponent() {
    setComponentEffect(nullptr);
    setContentComponent(nullptr);
}

void LensHolderComponent::setContentComponent(juce::Component *content) {
    if (content_ == content)
        return;
    if (content_ && content_->getParentComponent() == this)
        removeChildComponent(content_.getComponent());
    content_ = content;
    if (content) {
        addAndMakeVisible(content);
        content->setBounds(getLocalBounds());
    }
    repaint();
}

void LensHolderComponent::setClippingPath(const juce::Path &path) {
    path_ = path;
    repaint();
}

void LensHolderComponent::resized() {
    if (content_)
        content_->setBounds(getLocalBounds());
}

bool LensHolderComponent::hitTest(int x, int y) { return path_.contains(float(x), float(y)); }

void LensHolderComponent::applyEffect(juce::Image &image, juce::Graphics &g, float scale,
                                      float alpha) {
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(path_, juce::AffineTransform::scale(scale));
    g.setOpacity(alpha);
    g.drawImageAt(image, 0, 0);
}
