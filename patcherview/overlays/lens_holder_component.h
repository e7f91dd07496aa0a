/*
** patcherview/overlays/lens_holder_component.h
** Shows one content component clipped to a path: the content and its
** children are drawn only inside the path, and only points inside it
** reach them. The magnifier's lens holds its floating view in one.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LensHolderComponent : public juce::Component, private juce::ImageEffectFilter {
public:
    LensHolderComponent();
    ~LensHolderComponent() override;

    // The content fills the holder; null removes it. Not owned.
    void setContentComponent(juce::Component *content);
    juce::Component *getContentComponent() const { return content_; }
    void setClippingPath(const juce::Path &path);
    const juce::Path &getClippingPath() const { return path_; }

    void resized() override;
    bool hitTest(int x, int y) override;

private:
    void applyEffect(juce::Image &image, juce::Graphics &g, float scale, float alpha) override;

    juce::Component::SafePointer<juce::Component> content_;
    juce::Path path_;
};
