/*
** windows/auxiliary/jpopupholder_component.cpp
** The pop-over's window: its frame, placement, showing and hiding.
*/
#include "windows/auxiliary/jpopupholder_component.h"

#include "windows/auxiliary/parent_windows.h"
#include "windows/auxiliary/window_follower.h"
#include "windows/menubar/main_menu.h"
#include "windows/menubar/qor_menu_model.h"

#include "graphics/color/color_convert.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"

#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps a patcher view's canvas inside a frameless desktop window and works out where that window
// goes. The constructor takes the canvas from the view, and placement and border changes then size
// the window as canvas plus border, with resized() laying the canvas out again.
// positionNearToolbarButton sets the arrow's side and tip, which both the border and the painted
// outline read, so it has to come before they are used. vis attaches the follower, corrects the
// position and shows the window; invis takes this down again, and dismiss reaches it from outside
// clicks, keys or lost focus. The static functions hold the geometry and depend on their arguments
// alone.
juce::Component *component_answer(object *o, const char *message) {
    return o ? static_cast<juce::Component *>(object_method(o, gensym(message))) : nullptr;
}

// Centred on a button at least half as long as the pop-over; else centred
// on the window, yet reaching the margin beyond both ends of the button.
int along_button(int size, int start, int length, int windowCentre) {
    // Example with size 100, start 200, length 30: a window centre of 500 gives min(450, 185) =
    // 185, which already reaches past 245. A window centre of 50 gives 0, ending at 100, so the
    // second clamp moves it to 245 - 100 = 145. When the size is too small for both margins, the
    // one at the far end wins.
    if (2 * length > size)
        return start + length / 2 - size / 2;
    int at = std::min(windowCentre - size / 2, start - JPopupHolderComponent::buttonMargin);
    if (at + size < start + length + JPopupHolderComponent::buttonMargin)
        at = start + length + JPopupHolderComponent::buttonMargin - size;
    return at;
}

} // namespace

// The pop-over listens to the view's content component so that presses and drags on the patcher's
// background arrive in mouseDown and mouseDrag; the false leaves out the content's own children.
JPopupHolderComponent::JPopupHolderComponent(object *v) : view(v) {
    setOpaque(false);
    setPatcherComponent(component_answer(v, "patchercomponent"));
    setWantsKeyboardFocus(false);
    contentComponent = component_answer(v, "patchercontentcomponent");
    if (auto *content = contentComponent.getComponent())
        content->addMouseListener(this, false);
}

// The canvas stays its view's: it is only taken out.
JPopupHolderComponent::~JPopupHolderComponent() {
    // The follower was given a pointer to this window, so it goes before anything else is taken
    // apart.
    follower.reset();
    if (auto *content = contentComponent.getComponent())
        content->removeMouseListener(this);
    // The canvas may have been given another parent since; then it is no longer this window's to
    // remove.
    if (auto *canvas = patcherComponent.getComponent();
        canvas && canvas->getParentComponent() == this)
        removeChildComponent(canvas);
    if (isCurrentlyModal(false))
        exitModalState(0);
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Because floor is used, negatives
// follow the same rule: -2.5 has low -3 and rest 0.5, and fmod(-3, 2) is -1, so the result is -2.
// That is why the remainder is compared with 0 and not with 1.
int JPopupHolderComponent::roundHalfEven(float v) {
    const double low = std::floor(double(v)), rest = double(v) - low;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(low, 2.0) != 0))
        return int(low) + 1;
    return int(low);
}

// The arrow's side gets room for the arrow on top of the frame: thickness 3 with size 16 on side 0
// gives a top border of 19 and 3 elsewhere. Side -1, before a button was found, leaves the border
// even.
juce::BorderSize<int> JPopupHolderComponent::borderSizeFor(float thickness, bool arrow, int side,
                                                           int size) {
    const int t = roundHalfEven(thickness);
    juce::BorderSize<int> b(t);
    if (arrow) {
        switch (side) {
        case 0:
            b.setTop(t + size);
            break;
        case 1:
            b.setLeft(t + size);
            break;
        case 2:
            b.setBottom(t + size);
            break;
        case 3:
            b.setRight(t + size);
            break;
        default:
            break;
        }
    }
    return b;
}

juce::BorderSize<int> JPopupHolderComponent::getBorderSize() const {
    return borderSizeFor(borderThickness, drawArrow, arrowSide, arrowSize);
}

void JPopupHolderComponent::resized() {
    const juce::Rectangle<int> area = getBorderSize().subtractedFrom(getLocalBounds());
    if (auto *canvas = patcherComponent.getComponent()) {
        auto *viewport = dynamic_cast<PatcherComponent *>(canvas)
                             ? static_cast<PatcherComponent *>(canvas)->getViewport()
                             : nullptr;
        // Resizing the canvas can move its viewport, so the scroll position is read first and put
        // back after setBounds. A canvas that is not a PatcherComponent has no viewport to ask.
        const juce::Point<int> shown =
            viewport ? juce::Point<int>(viewport->getViewPositionX(), viewport->getViewPositionY())
                     : juce::Point<int>();
        canvas->setBounds(area);
        if (viewport)
            viewport->setViewPosition(shown.x, shown.y);
    }
    if (clickScreen)
        clickScreen->setBounds(area);
}

void JPopupHolderComponent::setrect(const qrect &r) {
    setPatcherComponentBounds(
        juce::Rectangle<double>(r.x, r.y, r.width, r.height).getSmallestIntegerContainer());
}

juce::Rectangle<int> JPopupHolderComponent::getrect() const {
    auto *canvas = patcherComponent.getComponent();
    return canvas ? canvas->getBounds() : getBorderSize().subtractedFrom(getLocalBounds());
}

void JPopupHolderComponent::setPatcherComponent(juce::Component *c) {
    if (auto *before = patcherComponent.getComponent();
        before && before->getParentComponent() == this)
        removeChildComponent(before);
    patcherComponent = c;
    if (!c)
        return;
    // The bounds are read before the component changes parent, since the window is then wrapped
    // around that very place. Child index 0 puts the canvas at the back, beneath a click screen
    // that already exists.
    const juce::Rectangle<int> at = c->getBounds();
    addAndMakeVisible(c, 0);
    setPatcherComponentBounds(at);
}

// JUCE calls resized() from setBounds only when the size changes. The explicit call also covers a
// border that moved to another side while the total size stayed the same.
void JPopupHolderComponent::setPatcherComponentBounds(juce::Rectangle<int> r) {
    setBounds(getBorderSize().addedTo(r));
    resized();
}

void JPopupHolderComponent::setBorderThickness(float t) {
    if (t != borderThickness) {
        // Going from 3 to 5 gives d = -2: the window moves 2 left and up and grows by 4 each way,
        // so the canvas, now 5 in from the edge, keeps its place on the screen.
        const int d = int(borderThickness - t);
        borderThickness = t;
        setBounds(getX() + d, getY() + d, getWidth() - 2 * d, getHeight() - 2 * d);
    }
    resized();
    repaint();
}

bool JPopupHolderComponent::getToolbarButtonRectAndBar(juce::Rectangle<int> &rect,
                                                       int &side) const {
    object *owner = ownerView.get();
    if (!owner || !toolbarCommand)
        return false;
    qrect r{};
    qlong bar = -1;
    // The owner fills in r and bar. If it finds no such button and leaves r empty, the zero size
    // below reports failure and the caller's rect and side stay untouched.
    object_method(owner, gensym("gettoolbaritemscreenboundsandbar"), toolbarCommand, &r, &bar);
    if (r.width == 0 || r.height == 0)
        return false;
    rect = juce::Rectangle<double>(r.x, r.y, r.width, r.height).getSmallestIntegerContainer();
    side = int(bar);
    return true;
}

// Example without arrow: current 200 x 100, button at (300, 700) sized 30 x 20, bar 0, offset 4,
// window centre x 315. The pop-over goes below the button at y = 720 + 4 and, by along_button, at
// x = min(215, 285) = 215. The tip is (315, 720) and the side 0.
JPopupHolderComponent::Placement
JPopupHolderComponent::placeNearButton(juce::Rectangle<int> current, juce::Rectangle<int> window,
                                       juce::Rectangle<int> b, int bar, int offset, bool inside,
                                       bool arrow, int a) {
    int w = current.getWidth(), h = current.getHeight();
    if (arrow)
        w += 2 * a, h += 2 * a;
    Placement p;
    int x = 0, y = 0;
    if (bar == 0 || bar == 1) {
        // Inside one toolbar and outside the opposite one point the same way, so they share a
        // branch: both cases here put the pop-over below the button, with its arrow on the top
        // edge.
        if ((bar == 0 && !inside) || (bar == 1 && inside)) {
            p.side = 0;
            y = b.getBottom() + offset;
            p.tip = {b.getCentreX(), b.getBottom()};
        } else {
            p.side = 2;
            y = b.getY() - h - offset;
            p.tip = {b.getCentreX(), b.getY()};
        }
        x = along_button(w, b.getX(), b.getWidth(), window.getCentreX());
    } else {
        if ((bar == 2 && !inside) || (bar == 3 && inside)) {
            p.side = 3;
            x = b.getX() - w - offset;
            p.tip = {b.getX(), b.getCentreY()};
        } else {
            p.side = 1;
            x = b.getRight() + offset;
            p.tip = {b.getRight(), b.getCentreY()};
        }
        y = along_button(h, b.getY(), b.getHeight(), window.getCentreY());
    }
    p.bounds = {x, y, w, h};
    // Along the toolbar the arrow's padding only takes part in the placing and comes off again
    // here: with width 200 and a = 16, 232 is placed, then x moves 16 to the right and the width
    // is back to 200.
    if (arrow)
        p.bounds = p.side == 0 || p.side == 2 ? juce::Rectangle<int>(x + a, y, w - 2 * a, h)
                                              : juce::Rectangle<int>(x, y + a, w, h - 2 * a);
    return p;
}

void JPopupHolderComponent::positionNearToolbarButton() {
    if (!toolbarCommand)
        return;
    qrect w{};
    if (object *owner = ownerView.get())
        patcherview_get_rect(owner, &w);
    juce::Rectangle<int> button;
    int bar = 0;
    if (!getToolbarButtonRectAndBar(button, bar))
        return;
    const Placement p = placeNearButton(
        getBounds(), juce::Rectangle<double>(w.x, w.y, w.width, w.height).toNearestInt(), button,
        bar, toolbarOffset, positionInsideToolbar, drawArrow, arrowSize);
    // Side and tip are stored before setBounds, because the resized() it may trigger already takes
    // the border from arrowSide.
    arrowTip = p.tip;
    arrowSide = p.side;
    setBounds(p.bounds);
    resized();
}

juce::Rectangle<int> JPopupHolderComponent::keptOnScreen(juce::Rectangle<int> r,
                                                         juce::Rectangle<int> u,
                                                         juce::Rectangle<int> b) {
    const int t = screenTolerance;
    const juce::Rectangle<int> inner(r.getX() + t, r.getY() + t, std::max(0, r.getWidth() - 2 * t),
                                     std::max(0, r.getHeight() - 2 * t));
    // The rectangle is left alone as long as its part more than 20 pixels in from its edges still
    // meets the user area. With an area ending at 1000 and a width of 200, x = 900 stays, while x
    // = 985 has its inner part starting at 1005 and is moved to 800.
    if (u.intersects(inner))
        return r;
    int x = r.getX(), y = r.getY();
    // The far edge is corrected first and the near edge last, so a pop-over larger than the user
    // area keeps its left and top edges visible.
    if (x + r.getWidth() > u.getRight())
        x = u.getRight() - r.getWidth();
    x = std::max(x, u.getX());
    if (y + r.getHeight() > u.getBottom())
        y = u.getBottom() - r.getHeight();
    y = std::max(y, u.getY());
    r.setPosition(x, y);
    // Moving the pop-over back may have put it over its own button. It goes to the right if it
    // fits: with a button from 950 to 980, width 200 and an area ending at 1000, 1185 is too far,
    // so x becomes 950 - 200 - 5 = 745.
    if (r.intersects(b))
        r.setX(b.getRight() + besideButtonGap + r.getWidth() < u.getRight()
                   ? b.getRight() + besideButtonGap
                   : b.getX() - r.getWidth() - besideButtonGap);
    return r;
}

void JPopupHolderComponent::adjustBoundsToKeepOnScreen() {
    const juce::Displays &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display *display = displays.getDisplayForPoint(getBounds().getCentre());
    if (!display)
        display = displays.getPrimaryDisplay();
    if (!display)
        return;
    juce::Rectangle<int> button;
    int bar = 0;
    // An empty rectangle intersects nothing, so without a button keptOnScreen skips the step that
    // moves the pop-over aside.
    if (!getToolbarButtonRectAndBar(button, bar))
        button = {};
    setBounds(keptOnScreen(getBounds(), display->userArea, button));
}

// Gives the one-pixel strip the pop-over grows from or shrinks to: 0 left, 1 top, 2 right, 3
// bottom edge. For 2, (100, 50, 200, 80) becomes (299, 50, 1, 80). Other values return r itself,
// so nothing appears to grow.
juce::Rectangle<int> JPopupHolderComponent::animationBoundsFor(juce::Rectangle<int> r, int grow) {
    switch (grow) {
    case 0:
        return r.withWidth(1);
    case 1:
        return r.withHeight(1);
    case 2:
        return {r.getRight() - 1, r.getY(), 1, r.getHeight()};
    case 3:
        return {r.getX(), r.getBottom() - 1, r.getWidth(), 1};
    default:
        return r;
    }
}

juce::Rectangle<int> JPopupHolderComponent::getAnimationBounds(juce::Rectangle<int> r) const {
    return animationBoundsFor(r, growPosition);
}

void JPopupHolderComponent::animateVisible() {
    // The full bounds are saved before the window shrinks to its strip, as they are where the
    // animation has to end.
    const juce::Rectangle<int> target = getBounds();
    setBounds(getAnimationBounds(target));
    setVisible(true);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, target, 1.0f, animationTime,
                                                                false, 3.0, 0.0);
}

void JPopupHolderComponent::animateInvisible() {
    // Passing true animates a snapshot in place of the window, so invis can hide the real window
    // right after this call without cutting the animation short.
    juce::Desktop::getInstance().getAnimator().animateComponent(
        this, getAnimationBounds(getBounds()), 1.0f, animationTime, true, 3.0, 0.0);
}

void JPopupHolderComponent::addWindowFollower() {
    object *owner = ownerView.get();
    if (!owner || !followOwnerView)
        return;
    juce::Component *c = nullptr;
    object_method(owner, gensym("getcomponent"), &c);
    // A null component makes followComponent drop the present follower. With followOwnerView off
    // this point is not reached, and a follower set by other means stays.
    followComponent(c ? c->getTopLevelComponent() : nullptr);
}

void JPopupHolderComponent::followComponent(juce::Component *c) {
    // A follower already on the same top-level window is kept, not rebuilt. It therefore also
    // keeps the followEdges it was made with.
    if (follower && c && follower->getFollowed() == c->getTopLevelComponent())
        return;
    follower.reset();
    if (c)
        follower = std::make_unique<WindowFollower>(this, c, followEdges);
}

void JPopupHolderComponent::dropWindowFollower() {
    if (follower && follower->getFollowed())
        follower.reset();
}

void JPopupHolderComponent::vis(bool modal) {
    addWindowFollower();
    adjustBoundsToKeepOnScreen();
    // A pop-over that takes no keys is one the window manager leaves alone:
    // given the focus, it would keep the keys from the window it belongs to.
    if (!isOnDesktop())
        addToDesktop(ignoreKeyPresses
                         ? juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIsTemporary
                         : 0);
    if (animationTime > 0)
        animateVisible();
    else
        setVisible(true);
    if (juce::Component *parent = follower ? follower->getFollowed() : nullptr)
        AssociateWithParent(this, parent);
    if (getWantsKeyboardFocus())
        grabKeyboardFocus();
    // The argument overrides whatever autoDismiss held before. The modal check keeps a second vis
    // from entering the modal state twice.
    autoDismiss = modal;
    if (modal && !isCurrentlyModal(false))
        enterModalState(true);
}

// Hiding the view tells this window "invis" again: that call finds the
// hiding under way. A modal pop-over hidden by its view leaves the modal
// state, else it would hold every other window's input.
void JPopupHolderComponent::invis() {
    if (hiding)
        return;
    hiding = true;
    // Hiding the view runs code that may delete this window, so no member is touched afterwards
    // until the pointer is checked.
    SafePointer<JPopupHolderComponent> alive(this);
    if (object *v = view.get())
        patcherview_set_visible(v, 0);
    if (!alive)
        return;
    // A pop-over that had the keys hands them back to its owner's window,
    // which would otherwise be left with none once the pop-over goes.
    juce::Component::SafePointer<juce::Component> owner(follower ? follower->getFollowed() : nullptr);
    // Both the owner's window and the focus state are read now: the next line may drop the
    // follower, and removeFromDesktop destroys the peer that knows about the focus.
    const bool hadKeys = getPeer() && getPeer()->isFocused();
    dropWindowFollower();
    DisassociateFromParent(this);
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (animationTime > 0 && isVisible())
        animateInvisible();
    setVisible(false);
    DisassociateFromParent(this);
    removeFromDesktop();
    hiding = false;
    if (hadKeys && owner)
        owner->toFront(true);
}

void JPopupHolderComponent::dismiss() {
    SafePointer<JPopupHolderComponent> alive(this);
    // Hiding takes the focus away, which would bring focusOfChildComponentChanged back here; the
    // flag stops that. It is cleared only if the window outlived invis.
    dismissing = true;
    exitModalState(0);
    invis();
    if (alive)
        dismissing = false;
}

void JPopupHolderComponent::inputAttemptWhenModal() {
    if (autoDismiss)
        dismiss();
}

// The keys the pop-over's patcher leaves reach the menu commands as they
// would in the window it belongs to, so a modal pop-over does not swallow
// them. A pop-over that an outside click closes closes first, as for any
// input outside it; Escape only closes it.
bool JPopupHolderComponent::keyPressed(const juce::KeyPress &key) {
    if (autoDismiss)
        dismiss();
    // Escape is reported as handled only for a pop-over that closes itself, and in neither case
    // goes on to the menu.
    if (key == juce::KeyPress::escapeKey)
        return autoDismiss;
    if (QorMenuModel *menu = qor::mainmenu_get())
        return menu->getKeyListener().keyPressed(key, this);
    return false;
}

// The true also counts children, so focus moving from one box to another within the canvas does
// not close the pop-over. The check applies only once keyboard focus has been switched on, as the
// constructor turns it off.
void JPopupHolderComponent::focusOfChildComponentChanged(FocusChangeType) {
    if (autoDismiss && getWantsKeyboardFocus() && !dismissing && !hasKeyboardFocus(true))
        dismiss();
}

void JPopupHolderComponent::mouseDown(const juce::MouseEvent &) {
    if (juce::Component *owner = follower ? follower->getFollowed() : nullptr)
        owner->toFront(true);
    dragStart = getPosition();
}

void JPopupHolderComponent::mouseDrag(const juce::MouseEvent &e) {
    // Screen positions are used because the window moves under the mouse, which would upset local
    // ones. Started at (100, 100), pressed at (150, 120) and dragged to (170, 125), it goes to
    // (120, 105).
    if (canDragBackground)
        setTopLeftPosition(dragStart + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
}

// The click screen is made the first time blocking is wanted and is then kept: turning blocking
// off only lets the mouse through to the canvas. Its presses are passed to this window, so
// dragging works on it too.
void JPopupHolderComponent::setupClickScreenComponent() {
    if (!clickScreen && clickScreenBlocksMouse) {
        clickScreen = std::make_unique<juce::Component>();
        addAndMakeVisible(clickScreen.get());
        clickScreen->addMouseListener(this, false);
    }
    if (clickScreen)
        clickScreen->setInterceptsMouseClicks(clickScreenBlocksMouse, false);
    resized();
}

juce::Colour JPopupHolderComponent::getBackgroundColor() const {
    object *v = view.get();
    object *patcher = v ? patcherview_get_patcher(v) : nullptr;
    jrgba c{};
    if (!patcher || jpatcher_get_bgcolor(patcher, &c) != QERR_NONE)
        return juce::Colours::black.withAlpha(0.5f);
    return juce_color_from_jrgba(&c);
}

// JUCE measures arc angles clockwise from the top, so 0 to pi / 2 is the top right corner. For
// area (3, 19, 200, 100), radius 10, arrow 16 and tip (100, 0) on side 0, the path runs (13, 19),
// (92, 19), (100, 0), (108, 19), (193, 19) and on round. Sides 2 and 1 run backwards, hence their
// reversed arrow points.
void JPopupHolderComponent::borderPathFor(juce::Path &path, juce::Rectangle<float> area, float r,
                                          float a, juce::Point<float> tip, int side) {
    path.clear();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (w < 2 || h < 2)
        return;
    const float pi = juce::MathConstants<float>::pi, tx = tip.x, ty = tip.y;
    path.startNewSubPath(x + r, y);
    if (side == 0) {
        path.lineTo(tx - a / 2, y);
        path.lineTo(tx, ty);
        path.lineTo(tx + a / 2, y);
    }
    path.lineTo(x + w - r, y);
    if (r > 0)
        path.addArc(x + w - 2 * r, y, 2 * r, 2 * r, 0, pi / 2);
    if (side == 3) {
        path.lineTo(x + w, ty - a / 2);
        path.lineTo(tx, ty);
        path.lineTo(x + w, ty + a / 2);
    }
    path.lineTo(x + w, y + h - r);
    if (r > 0)
        path.addArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, pi / 2, pi);
    if (side == 2) {
        path.lineTo(tx + a / 2, y + h);
        path.lineTo(tx, ty);
        path.lineTo(tx - a / 2, y + h);
    }
    path.lineTo(x + r, y + h);
    if (r > 0)
        path.addArc(x, y + h - 2 * r, 2 * r, 2 * r, pi, 3 * pi / 2);
    if (side == 1) {
        path.lineTo(x, ty + a / 2);
        path.lineTo(tx, ty);
        path.lineTo(x, ty - a / 2);
    }
    path.lineTo(x, y + r);
    if (r > 0)
        path.addArc(x, y, 2 * r, 2 * r, 3 * pi / 2, 2 * pi);
    path.closeSubPath();
}

// The tip is stored in screen pixels and converted at each call, so the arrow still points at the
// same spot after the window has moved.
void JPopupHolderComponent::setupBorderPath(juce::Path &path) const {
    borderPathFor(path, getrect().toFloat(), cornerSize, float(arrowSize),
                  getLocalPoint(nullptr, arrowTip).toFloat(), arrowSide);
}

void JPopupHolderComponent::paint(juce::Graphics &g) {
    const juce::Colour background = getBackgroundColor();
    const float t = borderThickness;
    const bool frame = t > 0 && borderColour.getAlpha() != 0;
    // Without a compositing window manager what a shape leaves out shows
    // black, not what lies beneath: the pop-over is then a plain framed
    // rectangle, its arrow's side a margin of its own colour.
    if (!juce::Desktop::canUseSemiTransparentWindows()) {
        // Here the background must cover everything: a partly transparent colour is made solid,
        // and a fully transparent one gives way to white.
        g.fillAll(background.getAlpha() != 0 ? background.withAlpha(1.0f) : juce::Colours::white);
        if (frame) {
            g.setColour(borderColour);
            g.drawRect(getLocalBounds().toFloat(), t);
        }
        return;
    }
    if (drawArrow) {
        juce::Path path;
        setupBorderPath(path);
        if (background.getAlpha() != 0) {
            g.setColour(background);
            g.fillPath(path);
        }
        if (frame) {
            g.setColour(borderColour);
            g.strokePath(path, juce::PathStrokeType(t));
        }
        return;
    }
    const juce::Rectangle<float> all = getLocalBounds().toFloat();
    if (background.getAlpha() != 0) {
        g.setColour(background);
        g.fillRoundedRectangle(all, cornerSize);
    }
    if (frame) {
        g.setColour(borderColour);
        // A stroke lies half on each side of its line. Drawn 1.5 inside the edge for a thickness
        // of 3, it covers 0 to 3 and is not cut off by the window.
        g.drawRoundedRectangle(all.reduced(t / 2), cornerSize, t);
    }
}
