/*
** windows/toolbars/patcher_toolbar_listeners.h
** What watches the pointer for a toolbar: the listener on the whole frame
** that slides an unpinned toolbar in while the pointer rests near its edge
** and out once it has left, the listener on the toolbar that opens the
** edit menu on a pop-up click, and the pin that toggles the pinned state.
*/
#pragma once

#include "windows/toolbars/toolbar_caption_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherToolbarComponent;

class PatcherToolbarPatcherComponentMouseListener : public juce::MouseListener,
                                                    public juce::ComponentListener,
                                                    public juce::Timer {
public:
    static constexpr int showDelayMs = 150;
    static constexpr int hideDelayMs = 400;

    explicit PatcherToolbarPatcherComponentMouseListener(PatcherToolbarComponent *toolbar);
    ~PatcherToolbarPatcherComponentMouseListener() override;

    // In screen coordinates; false unless mode 2 and unpinned.
    bool isScreenPositionInActivationArea(juce::Point<int> screen) const;
    // The area in the frame's coordinates (empty when not active).
    juce::Rectangle<int> getActivationArea() const;
    void activateIfMouseEventIsInRange(const juce::MouseEvent &e);
    bool isShowPending() const { return showPending_ != 0; }

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void timerCallback() override;

private:
    void updatePointerInside(const juce::MouseEvent &e);

    PatcherToolbarComponent *toolbar_;
    char showPending_ = 0;
};

class PatcherToolbarEditorMouseListener : public juce::MouseListener {
public:
    explicit PatcherToolbarEditorMouseListener(PatcherToolbarComponent *toolbar) : toolbar_(toolbar) {}
    void mouseDown(const juce::MouseEvent &e) override;

private:
    PatcherToolbarComponent *toolbar_;
};

class PatcherToolbarPinComponent : public juce::Component, public ToolbarCaptionContainer {
public:
    explicit PatcherToolbarPinComponent(PatcherToolbarComponent *toolbar);
    ~PatcherToolbarPinComponent() override;
    // The triangle for a side in a w x h pin, pointing away from the patcher.
    static juce::Path triangleFor(int position, float w, float h);
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

private:
    PatcherToolbarComponent *toolbar_;
};
