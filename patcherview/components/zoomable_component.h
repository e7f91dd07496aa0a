/*
** patcherview/components/zoomable_component.h
** The base of every component on a canvas (boxes, patch lines, handles,
** badges, overlays): it says where it wants to be in canvas coordinates
** and paints with the zoom transform; its zoom controller turns that
** into bounds.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZoomController;

class ZoomableComponent : public juce::Component {
public:
    // The named property every zoomable component carries (true).
    static const juce::Identifier PROP_ZOOMABLECOMPONENT;

    explicit ZoomableComponent(ZoomController *controller);
    ~ZoomableComponent() override;

    // Painting at the controller's zoom transform; both do nothing here.
    virtual void paint(juce::Graphics &g, const juce::AffineTransform &transform);
    virtual void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform);
    // Where the component wants to be, in canvas coordinates.
    virtual void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) = 0;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;

    // The canvas rectangle in the parent's coordinates at the current zoom.
    juce::Rectangle<int> getComponentBounds();
    // Moves to getComponentBounds(): animated over the controller's fade
    // time while showing, else at once.
    void updateComponentBounds();

    ZoomController *getZoomController() const { return controller_; }
    // Set by the first paint: a component never painted shows and hides
    // at once.
    bool hasBeenPainted() const { return painted_; }

private:
    ZoomController *controller_;
    bool painted_ = false;
};
