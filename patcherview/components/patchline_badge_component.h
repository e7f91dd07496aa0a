/*
** patcherview/components/patchline_badge_component.h
** The round badge at the middle of a line's longest segment: a
** watchpoint's id in the colour of its flags, or "x" on a disabled line.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatchlineComponent;

class PatchlineBadgeComponent : public ZoomableComponent, public juce::ChangeListener {
public:
    // Read from the named interface colours each time a badge is made.
    static juce::Colour monitorColour, breakColour, postColour, disabledColour;

    explicit PatchlineBadgeComponent(PatchlineComponent *line);
    ~PatchlineBadgeComponent() override;

    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;

    float getDiameter() const { return diameter_; }
    // Distance along the line's path of the path point nearest the centre,
    // set by getBoundsCanvasRelative.
    float getDistanceAlongPath() const { return distance_; }
    PatchlineComponent *getLineComponent() const { return line_; }

    // What the badge shows, from the line's state; empty text and
    // transparent fills when nothing is drawn.
    struct Look {
        bool visible = false;
        float alpha = 0.4f;
        juce::String text;
        juce::Colour fill, centre, textColour;
        bool hasCentre = false;
    };
    Look computeLook() const;

protected:
    float diameter_ = 16.0f;
    PatchlineComponent *line_;
    juce::DropShadowEffect shadow_;
    float distance_ = 0.0f;
};
