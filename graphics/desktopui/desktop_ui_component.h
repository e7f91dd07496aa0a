/*
** graphics/desktopui/desktop_ui_component.h
** The overlay window behind a t_jdesktopui handle: a transparent top-level
** component that its owner object paints, hears the pointer through and
** shapes by its "hittest". The handle the C interface passes around is the
** component itself.
*/
#pragma once

#include "qor/jdesktopui.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class DesktopUIComponent : public juce::Component, public juce::Timer {
public:
    DesktopUIComponent(object *owner, t_jdesktopui_flags flags, juce::Rectangle<int> bounds);
    ~DesktopUIComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g) override;
    // Public so that a test steps a fade one tick at a time.
    void timerCallback() override;

    // Shows or hides, fading when the fade time of that way is not 0.
    void setShown(bool shown);
    void setFadeTimes(int fade_in_ms, int fade_out_ms);
    int fadeInTime() const { return fade_in_; }
    int fadeOutTime() const { return fade_out_; }
    float opacity() const { return opacity_; }
    bool fadingIn() const { return fade_direction_ == 1.0f; }
    t_jgraphics *currentGraphics() const { return graphics_; }
    object *owner() const { return owner_; }
    t_jdesktopui_flags flags() const { return flags_; }

    // The live window of a handle; null for a null handle or one whose
    // window has gone (its owner was freed first).
    static DesktopUIComponent *fromHandle(t_jdesktopui *x);
    t_jdesktopui *handle() { return reinterpret_cast<t_jdesktopui *>(this); }

    // The owner is being freed: the window must not outlive it.
    void ownerFreed();

    // The millisecond counter fades are timed by: the toolkit's, or a
    // test's. Null puts the toolkit's back.
    using MillisecondSource = uint32_t (*)();
    static void setMillisecondSource(MillisecondSource source);
    static uint32_t now();

private:
    void startFadeIn();
    void startFadeOut();
    void tellOwner(const char *selector, const juce::MouseEvent &e);
    void updateInputShape();

    // The fields the overlay's record keeps, in its order.
    object *owner_;
    t_jdesktopui_flags flags_;
    int fade_in_ = 0;
    int fade_out_ = 0;
    t_jgraphics *graphics_ = nullptr;
    float opacity_ = 1.0f;
    float fade_direction_ = 1.0f;
    uint32_t fade_end_ = 0;

    object *link_ = nullptr; // the client that hears the owner's "free"
    std::vector<int> shape_; // the input shape last set, as x, y, w, h runs
    bool shape_set_ = false;
};
