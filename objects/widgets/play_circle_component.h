/*
** objects/widgets/play_circle_component.h
** A small round play button whose ring fills with progress: a click
** toggles between the play glyph (state 0) and the pause glyph (state 1)
** and tells the owner object "resume" (the component's name as a symbol,
** the component) or "pause". The "playcircle" box and the browser's audio
** preview draw with it. Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PlayCircleComponent : public juce::Component {
public:
    explicit PlayCircleComponent(object *owner);
    ~PlayCircleComponent() override = default;

    // State 0 and no progress, repainting what changed.
    virtual void initializePreview();

    void setState(int state);
    int getState() const { return state_; }
    void setProgress(double progress);
    double getProgress() const { return progress_; }
    void reset();

    // The glyphs, filling the rectangle the paint gives them.
    static void getPlayButtonPath(juce::Rectangle<float> r, juce::Path &path);
    static void getPauseButtonPath(juce::Rectangle<float> r, juce::Path &path);
    // Where the glyph goes in a component of that size.
    static juce::Rectangle<float> glyphArea(float width, float height);

    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

private:
    object *owner_;
    bool pressed_ = false;
    int state_ = 0;
    double progress_ = 0;
};
