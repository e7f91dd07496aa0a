/*
** windows/auxiliary/jpatcherholder_component.h
** The patcher holder's window: the view's canvas under a click screen in
** a rounded window. The view, target and handler are held weakly: a view
** freed while the window shows is never called afterwards.
*/
#pragma once

#include "windows/auxiliary/rounded_resizable_window.h"
#include "windows/auxiliary/weak_object.h"

#include "qor/types.h"

#include <memory>

class PatcherClickScreen;

class JPatcherHolderComponent : public RoundedResizableWindow {
public:
    JPatcherHolderComponent(object *view, object *target, object *handler);
    ~JPatcherHolderComponent() override;

    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void inputAttemptWhenModal() override;
    int getDesktopWindowStyleFlags() const override;
    juce::Colour getBackgroundColor() override;

    // The content rectangle grown by the border, each value rounded; with
    // a constrainer its aspect ratio becomes the new one.
    void setrect(double x, double y, double w, double h);
    juce::Rectangle<int> getrect();
    // Shown, on the desktop, with the keyboard focus and modal; the click
    // screen starts afresh.
    void show();
    // Hidden and off the desktop; the view's "visible" goes off.
    void hide();
    // The handler's or the user's close: the view's "visible" off, hidden,
    // the target told "showtarget"; "invisaction" to the handler unless
    // the close came from a click outside.
    void closeHolder(bool tellHandler);

    PatcherClickScreen *getClickScreen() const { return screen_.get(); }
    juce::ComponentBoundsConstrainer *getBoundsConstrainer() const { return constrainer_.get(); }
    object *getView() const { return view_.get(); }
    object *getTarget() const { return target_.get(); }
    object *getHandler() const { return handler_.get(); }

private:
    qor::WeakObject view_, target_, handler_;
    std::unique_ptr<PatcherClickScreen> screen_;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer_;
    bool closing_ = false;
};
