/*
** windows/auxiliary/jpopupholder_component.h
** The pop-over: a borderless desktop window holding a patcher view's
** canvas inside a rounded frame, with an optional arrow at a toolbar
** button of its owner's window. It keeps itself on screen, follows the
** owner's window, may close on a click outside (while modal), may grow in
** and shrink out, and may be dragged by its background.
**
** The view and the owner view are held weakly: either may be freed while
** the pop-over shows, and is never called afterwards. Rectangles are
** screen pixels (integers) unless said otherwise; the arrow side is 0
** top, 1 left, 2 bottom, 3 right, -1 before any button was found.
*/
#pragma once

#include "windows/auxiliary/weak_object.h"

#include "qor/geometry.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class WindowFollower;

class JPopupHolderComponent : public juce::Component {
public:
    // Where a pop-over of a given size goes beside a toolbar button.
    struct Placement {
        juce::Rectangle<int> bounds;
        juce::Point<int> tip; // the middle of the button's facing edge
        int side = -1;        // the pop-over's edge carrying the arrow
    };

    static constexpr int defaultArrowSize = 16;
    static constexpr int buttonMargin = 15;    // kept beyond either end of the button
    static constexpr int screenTolerance = 20; // off screen by less is left alone
    static constexpr int besideButtonGap = 5;

    explicit JPopupHolderComponent(object *view);
    ~JPopupHolderComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    bool keyPressed(const juce::KeyPress &key) override;

    // The patcher area: the smallest integer rectangle holding r.
    void setrect(const qrect &r);
    // The patcher component's bounds within the pop-over.
    juce::Rectangle<int> getrect() const;
    void setPatcherComponent(juce::Component *c);
    void setPatcherComponentBounds(juce::Rectangle<int> r);
    juce::BorderSize<int> getBorderSize() const;
    // Keeps the patcher where it stands on the screen.
    void setBorderThickness(float t);
    void positionNearToolbarButton();
    void adjustBoundsToKeepOnScreen();
    void vis(bool modal);
    void invis();
    void addWindowFollower();
    void followComponent(juce::Component *c);
    // The follower goes while its followed window lives (a change of the
    // window's rectangle is under way).
    void dropWindowFollower();
    void setupClickScreenComponent();
    juce::Colour getBackgroundColor() const;
    void setupBorderPath(juce::Path &path) const;
    void animateVisible();
    void animateInvisible();
    juce::Rectangle<int> getAnimationBounds(juce::Rectangle<int> r) const;
    bool getToolbarButtonRectAndBar(juce::Rectangle<int> &rect, int &side) const;

    WindowFollower *getFollower() const { return follower.get(); }
    juce::Component *getPatcherComponent() const { return patcherComponent.getComponent(); }
    juce::Component *getClickScreen() const { return clickScreen.get(); }
    object *getView() const { return view.get(); }
    object *getOwnerView() const { return ownerView.get(); }
    void setOwnerView(object *owner) { ownerView = qor::WeakObject(owner); }
    juce::Point<int> getArrowTip() const { return arrowTip; }
    int getArrowSide() const { return arrowSide; }
    bool isDismissing() const { return dismissing; }

    // The formulas, apart from any window.
    static int roundHalfEven(float v);
    static juce::BorderSize<int> borderSizeFor(float thickness, bool arrow, int side,
                                               int arrowSize);
    // current: the pop-over's bounds; window: the owner's window; button
    // and bar: the button and its toolbar (0 bottom, 1 top, 2 left, 3 right).
    static Placement placeNearButton(juce::Rectangle<int> current, juce::Rectangle<int> window,
                                     juce::Rectangle<int> button, int bar, int offset, bool inside,
                                     bool arrow, int arrowSize);
    static juce::Rectangle<int> keptOnScreen(juce::Rectangle<int> r, juce::Rectangle<int> userArea,
                                             juce::Rectangle<int> button);
    static juce::Rectangle<int> animationBoundsFor(juce::Rectangle<int> r, int growPosition);
    // Clockwise round the patcher area, with the arrow's three points on
    // its side; empty for an area under 2 pixels either way.
    static void borderPathFor(juce::Path &path, juce::Rectangle<float> area, float radius,
                              float arrowSize, juce::Point<float> tip, int side);

    // The window object's attributes, read and written here.
    symbol *toolbarCommand = nullptr;
    bool drawArrow = false;
    int arrowSize = defaultArrowSize;
    bool followOwnerView = false, ignoreKeyPresses = false, positionInsideToolbar = false;
    bool autoDismiss = false;
    bool canDragBackground = false, clickScreenBlocksMouse = false;
    juce::Colour borderColour = juce::Colours::darkgrey;
    float borderThickness = 3.0f, cornerSize = 10.0f;
    int toolbarOffset = 0, animationTime = 0, growPosition = 0, followEdges = 5;

private:
    void dismiss();

    qor::WeakObject view, ownerView;
    std::unique_ptr<WindowFollower> follower;
    juce::Component::SafePointer<juce::Component> patcherComponent, contentComponent;
    std::unique_ptr<juce::Component> clickScreen;
    bool dismissing = false, hiding = false;
    juce::Point<int> dragStart;
    juce::Point<int> arrowTip;
    int arrowSide = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JPopupHolderComponent)
};
