/*
** windows/auxiliary/live_device_component.cpp
** The device component and its holder window.
*/
#include "windows/auxiliary/live_device_component.h"

#include "windows/auxiliary/parent_windows.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Places a view's component inside windows supplied by a host. LiveDeviceComponent borrows the
// component from the view in makeVisible, takes its geometry from the window object's
// "devicerects", attaches itself to the native window and gives the component back in
// makeInvisible. LiveDeviceCompHolder wraps a single component in a window of its own: the
// component rests at the holder's origin while the holder takes over the place it asks for. The
// holder ends its own life once that component is hidden or deleted.
symbol *sym(const char *s) { return gensym(s); }

// The smallest whole rectangle holding the values.
juce::Rectangle<int> enclosing(double x, double y, double w, double h) {
    return juce::Rectangle<double>(x, y, w, h).getSmallestIntegerContainer();
}

} // namespace

LiveDeviceComponent::LiveDeviceComponent(object *window, object *view)
    : window_(window), view_(view) {
    setOpaque(true);
    setBroughtToFrontOnMouseClick(true);
    setWantsKeyboardFocus(true);
}

LiveDeviceComponent::~LiveDeviceComponent() {
    if (auto *content = getContent(); content && content->getParentComponent() == this)
        removeChildComponent(content);
}

juce::Colour LiveDeviceComponent::getOwnerBackgroundColor() const {
    double rgba[4] = {1, 1, 1, 1};
    if (!view_ || object_attr_getdouble_array(view_, sym("bgcolor"), 4, rgba) < 3)
        return juce::Colours::white;
    // Alpha is fixed at 1 because the constructor declares the component opaque, so paint has to
    // cover every pixel. Fewer than three colour values give white.
    return juce::Colour::fromFloatRGBA(float(rgba[0]), float(rgba[1]), float(rgba[2]), 1.0f);
}

void LiveDeviceComponent::paint(juce::Graphics &g) { g.fillAll(getOwnerBackgroundColor()); }

// Returning true marks the key as used, so it does not travel on to parent components;
// keyStateChanged does the same.
bool LiveDeviceComponent::keyPressed(const juce::KeyPress &) { return true; }

bool LiveDeviceComponent::keyStateChanged(bool) { return true; }

void LiveDeviceComponent::focusOfChildComponentChanged(FocusChangeType) {
    // The view gets -1 while the focus is here or in a child, and 0 once it has left. The number
    // travels as a pointer-sized message argument.
    if (view_)
        object_method(view_, sym("activate"),
                      reinterpret_cast<void *>(qlong(hasKeyboardFocus(true) ? -1 : 0)));
}

// Setting "scalefactor" is itself a change the window object hears and
// passes here: the nested call has nothing left to do.
void LiveDeviceComponent::updateDeviceRects() {
    if (!view_ || !window_ || updating_)
        return;
    // The setter restores the flag on the early return below as well.
    const juce::ScopedValueSetter<bool> updating(updating_, true);
    object_attr_setfloat(window_, sym("scalefactor"), object_attr_getfloat(view_, sym("zoomfactor")));
    qlong d[8] = {};
    if (object_attr_getlong_array(window_, sym("devicerects"), 8, d) != 8)
        return;
    // Values 0 to 3 are the content's rectangle and 4 to 7 the part shown, relative to it. With
    // {10, 20, 400, 300, 5, 0, 200, 150} this component goes to (15, 20) sized 200 x 150, and the
    // content to (-5, 0) at its full 400 x 300, clipped to that part.
    setBounds(enclosing(double(d[0] + d[4]), double(d[1] + d[5]), double(d[6]), double(d[7])));
    if (auto *content = getContent())
        content->setBounds(enclosing(double(-d[4]), double(-d[5]), double(d[2]), double(d[3])));
}

void LiveDeviceComponent::makeVisible(void *nativeWindow) {
    if (!view_)
        return;
    juce::Component *content = nullptr;
    object_method(view_, sym("getcomponent"), &content);
    if (content && isVisible()) {
        // A repeated call first undoes the earlier showing, then asks the view again, as the
        // pointer fetched before may no longer hold.
        makeInvisible();
        content = nullptr;
        object_method(view_, sym("getcomponent"), &content);
    }
    content_ = content;
    if (content) {
        content->setBounds(0, 0, getWidth(), getHeight());
        // The content is added hidden and shown only after updateDeviceRects, so it does not
        // appear at a provisional size.
        addChildComponent(content);
        updateDeviceRects();
        content->setVisible(true);
    }
    setVisible(true);
    AddAsChildWindow(this, nativeWindow);
    object_method(view_, sym("seteventcontextparam"), window_);
}

void LiveDeviceComponent::makeInvisible() {
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    if (auto *content = getContent(); content && content->getParentComponent() == this)
        removeChildComponent(content);
    content_ = nullptr;
}

LiveDeviceCompHolder::LiveDeviceCompHolder(juce::Component *held) : held_(held) {
    held_bounds_ = held->getBounds();
    setSize(held_bounds_.getWidth(), held_bounds_.getHeight());
    addAndMakeVisible(held);
    held->setBounds(0, 0, held_bounds_.getWidth(), held_bounds_.getHeight());
    // Listening starts only after the component was moved to the origin; otherwise that move would
    // be taken for a new place and overwrite held_bounds_.
    held->addComponentListener(this);
}

LiveDeviceCompHolder::~LiveDeviceCompHolder() {
    if (held_) {
        held_->removeComponentListener(this);
        if (held_->getParentComponent() == this)
            removeChildComponent(held_);
    }
}

// The display gives the host window's content its top-left origin, so
// the remembered place is the place in the host window as it stands.
void LiveDeviceCompHolder::preReposition(void *) { setBounds(held_bounds_); }

void LiveDeviceCompHolder::reposition() { setBounds(held_bounds_); }

void LiveDeviceCompHolder::componentMovedOrResized(juce::Component &c, bool, bool) {
    if (repositioning_)
        return;
    // Putting the component back at the origin calls this method again, and the flag ends that
    // inner call. A move to (30, 40) sized 200 x 100 thus gives the holder those bounds and leaves
    // the component at (0, 0).
    repositioning_ = true;
    held_bounds_ = c.getBounds();
    c.setBounds(0, 0, held_bounds_.getWidth(), held_bounds_.getHeight());
    reposition();
    repositioning_ = false;
}

void LiveDeviceCompHolder::componentVisibilityChanged(juce::Component &c) {
    if (!c.isVisible())
        leave();
}

void LiveDeviceCompHolder::componentBeingDeleted(juce::Component &) { leave(); }

// The holder deletes itself here, so it must have been made with new, and callers may not touch it
// afterwards. Clearing held_ leaves the destructor nothing to detach.
void LiveDeviceCompHolder::leave() {
    if (held_) {
        held_->removeComponentListener(this);
        if (held_->getParentComponent() == this)
            removeChildComponent(held_);
        held_ = nullptr;
    }
    if (isOnDesktop())
        removeFromDesktop();
    delete this;
}
