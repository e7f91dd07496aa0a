/*
** docs/tours/tour_holder_component.h
** The tour overlay: laid over the whole content of the tour window, it
** darkens it with the tour's overlay colour except in the masks' holes,
** holds the stop's patcher component centred, hands presses in holes to
** toolbar controls or to the masks, and slides in and out between stops.
*/
#pragma once

#include "qor/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
struct _tourguide;

class TourHolderComponent : public juce::Component, private juce::ComponentListener {
public:
    explicit TourHolderComponent(object *stopview);
    ~TourHolderComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    void setPatcherComponent(PatcherComponent *component);
    void setOwnerView(object *view);
    object *getOwnerView() const { return ownerView_; }
    void updateOwnerRect();
    void invis();
    void animateVisible();
    void animateInvisible();
    void setGuide(_tourguide *guide) { guide_ = guide; }
    juce::Rectangle<int> getPatcherRect() const { return patcherRect_; }
    PatcherComponent *getPatcherComponent() const { return patcherComponent_; }

    // A toolbar control, or a toolbar item that shows a menu: what a
    // press in a hole over it reaches.
    static bool isToolbarControl(juce::Component *component);

private:
    juce::Rectangle<int> ownerBounds() const;
    // The owner's patcher narrows when its drawer opens, also inside a
    // window that cannot grow: the overlay refits with it.
    // The overlay refits with them, and with the window growing by the
    // drawer's width as it opens; the drawer is watched once it exists.
    void componentMovedOrResized(juce::Component &, bool, bool) override { refit(); }
    void parentSizeChanged() override { refit(); }
    void refit();
    void watch(juce::Component *c, juce::Component::SafePointer<juce::Component> &slot);
    void takePatcherRect();

    object *stopView_;
    object *ownerView_ = nullptr;
    PatcherComponent *patcherComponent_ = nullptr;
    _tourguide *guide_ = nullptr;
    juce::Component::SafePointer<juce::Component> captured_;
    juce::Component::SafePointer<juce::Component> watched_, watchedDrawer_;
    juce::Rectangle<int> patcherRect_;
};
