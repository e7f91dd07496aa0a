/*
** patcherview/overlays/patcher_magnifier_component.h
** The magnifier's window content: a round lens showing, at twice the
** scale, a second live view (the floating view) of the patcher under the
** pointer, a handle wedge to drag it by, and a settings button whose
** menu picks what is magnified: 1 under the pointer, 2 under the pointer
** while Option is held, 3 under the lens's own centre. It listens to the
** mouse everywhere while shown. Main thread only.
*/
#pragma once

#include "patcherview/overlays/settings_button_component.h"

#include "graphics/clipped/clipped_to_path_component.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatcherComponent;

class PatcherMagnifierComponent : public juce::Component, public SettingsButtonComponentListener {
public:
    enum Mode { UnderCursor = 1, UnderCursorWithOption = 2, UnderMagnifier = 3 };

    explicit PatcherMagnifierComponent(object *magnifier);
    ~PatcherMagnifierComponent() override;

    // Shows the window, or hides it when it shows.
    void toggle();
    // Looks up what lies under the pointer, or under the lens's centre
    // in mode 3.
    void updateWithCurrentPosition();
    void updateWithScreenPosition(juce::Point<int> screen);
    // Frees the floating view (unless it is being freed already):
    // nothing is magnified.
    void freeFloatingView(bool beingFreed = false);
    // Centres the floating view on a screen point of the magnified view.
    void centerOnScreenPosition(juce::Point<int> screen);

    void resized() override;
    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    bool hitTest(int, int) override { return true; }
    void settingsButtonClicked() override;

    int getMode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    bool isMenuShowing() const { return menu_showing_ != 0; }
    PatcherComponent *getMagnifiedComponent() const { return magnified_; }
    object *getMagnifiedView() const { return views_[0]; }
    object *getFloatingView() const { return views_[1]; }
    ClippedToPathComponent *getContentHolder() const { return holder_.get(); }
    SettingsButtonComponent *getSettingsButton() { return &button_; }
    const juce::Path &getLensPath() const { return lens_; }
    const juce::Path &getHandlePath() const { return handle_; }
    // Where the window was when last hidden, (0, 0) before.
    static juce::Point<int> getLastPosition();

    // The global mouse: what the magnifier does with a move, press or
    // drag anywhere on the desktop.
    void globalMouseMove(const juce::MouseEvent &e);
    void globalMouseDown(const juce::MouseEvent &e);
    void globalMouseDrag(const juce::MouseEvent &e);

private:
    class GlobalListener;
    bool optionHeld(const juce::MouseEvent &e) const;
    bool isOwnComponent(const juce::Component *c) const;
    void makeFloatingView(PatcherComponent *target);

    // Kept in step between the two views, in this order.
    static const char *const kSyncedAttributes[4];
    object *magnifier_;
    int mode_ = UnderCursor;
    SettingsButtonComponent button_;
    std::unique_ptr<ClippedToPathComponent> holder_;
    float rim_ = 5.0f;
    juce::Path handle_, lens_;
    juce::Point<int> drag_start_;
    PatcherComponent *magnified_ = nullptr;
    // The magnified view (not owned) and the floating view (owned).
    object *views_[2] = {nullptr, nullptr};
    char no_drag_ = 1;
    char menu_showing_ = 0;
    std::unique_ptr<GlobalListener> listener_;
};
