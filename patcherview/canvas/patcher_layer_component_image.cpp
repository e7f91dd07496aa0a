/*
** patcherview/canvas/patcher_layer_component_image.cpp
** The image cache of a layer.
*/
#include "patcherview/canvas/patcher_layer_component.h"

using Image = PatcherLayerComponent::PatcherLayerComponentImage;

Image::PatcherLayerComponentImage(juce::Component &owner) : owner_(owner) {}

Image::~PatcherLayerComponentImage() = default;

void Image::paint(juce::Graphics &g) { owner_.paintEntireComponent(g, true); }

bool Image::invalidateAll() { return true; }

bool Image::invalidate(const juce::Rectangle<int> &) { return true; }

void Image::releaseResources() { image_ = {}; }

juce::Rectangle<int> Image::getBounds() const { return owner_.getLocalBounds(); }

juce::Rectangle<int> Image::getBoundsOfChildComponents() const { return {}; }

juce::Rectangle<int> Image::getVisibleBoundsOfOwner() const { return owner_.getLocalBounds(); }
