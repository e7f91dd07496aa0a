/*
** patcherview/overlays/patcher_magnifier_component.cpp
** The magnifier's window: layout, painting, showing and hiding, finding
** the patcher under a screen point, the floating view that shows it,
** the global mouse and the settings menu.
*/
#include "patcherview/overlays/patcher_magnifier_component.h"

#include "patcherview/overlays/magnifier.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"

#include "graphics/popupmenu/jpopupmenu_record.h"
#include "platform/x11/window_hit_test.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cmath>
#include <utility>

namespace {

// Runs the lens window: global mouse events, the settings menu and showing the window all lead to
// updateWithScreenPosition, which finds the canvas under a point. A new canvas gets a fresh
// floating view through makeFloatingView, while the canvas already magnified is only recentred by
// centerOnScreenPosition. magnified_ and the two entries of views_ are set together and cleared
// together by freeFloatingView. The global listener is registered only while the window is on the
// desktop. The position kept here outlives the component, so the window can reopen where it was.
juce::Point<int> g_last_position;

symbol *s(const char *name) { return gensym(name); }

PatcherComponent *canvas_of(object *view) {
    return view ? reinterpret_cast<patcherview *>(view)->v_component : nullptr;
}

// The outermost canvas holding the component: a canvas inside a box of
// another canvas gives way to the outer one.
PatcherComponent *outermost_canvas(juce::Component *c) {
    PatcherComponent *found = dynamic_cast<PatcherComponent *>(c);
    // The walk goes on to the root without stopping at a match, so each canvas further out
    // replaces the one found before. A null component gives null.
    for (juce::Component *p = c ? c->getParentComponent() : nullptr; p;
         p = p->getParentComponent())
        if (auto *canvas = dynamic_cast<PatcherComponent *>(p))
            found = canvas;
    return found;
}

// Whether the view's owner, when it has one, lets it be magnified.
bool owner_allows(object *view) {
    auto *owner = static_cast<object *>(object_attr_getobj(view, s("owner")));
    if (!owner)
        return true;
    // An owner that has no such method refuses; only a view without an owner is allowed by
    // default.
    if (!zgetfn(owner, s("allowmagnifier")))
        return false;
    // The method's result is read as a yes or no: null refuses.
    return object_method(owner, s("allowmagnifier")) != nullptr;
}

void set_rect_attr(object *view, const char *name, double x, double y, double w, double h) {
    atom a[4];
    atom_setfloat(a, x);
    atom_setfloat(a + 1, y);
    atom_setfloat(a + 2, w);
    atom_setfloat(a + 3, h);
    object_attr_setvalueof(view, s(name), 4, a);
}

} // namespace

const char *const PatcherMagnifierComponent::kSyncedAttributes[4] = {
    "presentation", "locked", "selectedboxes", "selectedlines"};

// Every pointer event anywhere in the program, the magnifier's own
// included; the component itself takes none of them directly, so none
// is handled twice.
class PatcherMagnifierComponent::GlobalListener : public juce::MouseListener {
public:
    explicit GlobalListener(PatcherMagnifierComponent &owner) : owner_(owner) {}
    void mouseMove(const juce::MouseEvent &e) override { owner_.globalMouseMove(e); }
    void mouseDown(const juce::MouseEvent &e) override { owner_.globalMouseDown(e); }
    void mouseDrag(const juce::MouseEvent &e) override { owner_.globalMouseDrag(e); }

private:
    // The component owns the listener, so this reference stays valid for the listener's whole
    // life.
    PatcherMagnifierComponent &owner_;
};

PatcherMagnifierComponent::PatcherMagnifierComponent(object *magnifier)
    : magnifier_(magnifier), button_(this), holder_(std::make_unique<ClippedToPathComponent>()),
      listener_(std::make_unique<GlobalListener>(*this)) {
    setAlwaysOnTop(true);
    // The window is square but the lens is round, so the corners outside the lens and handle must
    // show what lies behind.
    setOpaque(false);
    addAndMakeVisible(holder_.get());
    addAndMakeVisible(button_);
    // Setting the size calls resized(), which uses the holder, so the holder has to exist by now.
    setBounds(100, 100, 200, 200);
}

// Hiding first unregisters the global listener, which would otherwise be called after its release.
// The floating view goes before the holder, because freeFloatingView takes the view's canvas out
// of the holder.
PatcherMagnifierComponent::~PatcherMagnifierComponent() {
    if (isOnDesktop())
        toggle();
    freeFloatingView();
    holder_.reset();
}

juce::Point<int> PatcherMagnifierComponent::getLastPosition() { return g_last_position; }

// ---- layout and painting ----

void PatcherMagnifierComponent::resized() {
    const float w = float(getWidth()), h = float(getHeight());
    holder_->setBounds(getLocalBounds());
    lens_.clear();
    // With the 200 by 200 window and a rim of 5, the lens is a circle 190 across starting at (5,
    // 5).
    lens_.addEllipse(rim_, rim_, w - 2 * rim_, h - 2 * rim_);
    holder_->setClippingPath(lens_);
    handle_.clear();
    // JUCE measures arc angles clockwise from twelve o'clock, so this is the lower right quarter,
    // from (195, 100) to (100, 195) in a 200 by 200 window. The line to (195, 195) and the closing
    // edge turn it into the wedge between lens and corner.
    handle_.addCentredArc(w / 2, h / 2, (w - 2 * rim_) / 2, (h - 2 * rim_) / 2, 0.0f,
                          juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi,
                          true);
    handle_.lineTo(w - rim_, h - rim_);
    handle_.closeSubPath();
    // The gap along the diagonal between a circle filling the window and the window's corner. For
    // 200 by 200 it is 141.4 - 100 = 41.4, which makes r 29 and puts a 14 by 14 button at (171,
    // 171), inside the wedge and outside the lens.
    const double o = std::sqrt(double(w / 2) * (w / 2) + double(h / 2) * (h / 2)) - w / 2;
    const int r = int(std::lround(o / std::sqrt(2.0)));
    button_.setBounds(getWidth() - r, getHeight() - r, r / 2, r / 2);
    // The holder fills the whole window, so the button must stay in front of it to be seen and
    // pressed; false leaves the keyboard focus alone.
    button_.toFront(false);
}

void PatcherMagnifierComponent::paint(juce::Graphics &g) {
    juce::Colour rim(0xffe0e0e0);
    jcolor_getjucecolor(s("formatpalette_background"), rim);
    // With nothing to magnify the lens is a dark translucent disc.
    if (!magnified_) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.fillPath(lens_);
    }
    g.setColour(rim);
    g.fillPath(handle_);
    g.strokePath(handle_, juce::PathStrokeType(rim_));
}

// The rim goes over the lens's content, which the holder draws above the
// component's own painting; the settings button lies clear of it.
void PatcherMagnifierComponent::paintOverChildren(juce::Graphics &g) {
    juce::Colour rim(0xffe0e0e0);
    jcolor_getjucecolor(s("formatpalette_background"), rim);
    g.setColour(rim);
    g.strokePath(lens_, juce::PathStrokeType(rim_));
}

// ---- showing and hiding ----

void PatcherMagnifierComponent::toggle() {
    auto &desktop = juce::Desktop::getInstance();
    if (!isOnDesktop()) {
        setVisible(true);
        if (g_last_position.x != 0 && g_last_position.y != 0) {
            setTopLeftPosition(g_last_position);
        } else if (auto *display = desktop.getDisplays().getPrimaryDisplay()) {
            setCentrePosition(display->userArea.getCentre());
        }
        addToDesktop(0x4400);
        // Paired with the removal below: the listener hears the whole program's mouse, but only
        // while the window shows.
        desktop.addGlobalMouseListener(listener_.get());
        // Fills the lens at once instead of waiting for the next mouse move. It comes after
        // addToDesktop because the lookup needs the window's peer to see past the lens.
        updateWithCurrentPosition();
        return;
    }
    // Read while the window is still on the desktop, for the next showing.
    g_last_position = getScreenPosition();
    desktop.removeGlobalMouseListener(listener_.get());
    removeFromDesktop();
    setVisible(false);
    freeFloatingView();
}

// ---- what to magnify ----

void PatcherMagnifierComponent::updateWithCurrentPosition() {
    // The Option key is not tested here, so switching to mode 2 from the menu looks up the
    // pointer's position once even without it.
    if (mode_ == UnderMagnifier)
        updateWithScreenPosition(getScreenBounds().getCentre());
    else
        updateWithScreenPosition(
            juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}

// Keeps the lookup from finding the lens itself: the window, its holder, and whatever the holder
// recognises as its own content.
bool PatcherMagnifierComponent::isOwnComponent(const juce::Component *c) const {
    return c == this || c == holder_.get() ||
           (holder_ && holder_->isComponentContentComponentOrHolderComponent(const_cast<juce::Component *>(c)));
}

void PatcherMagnifierComponent::updateWithScreenPosition(juce::Point<int> screen) {
    auto &desktop = juce::Desktop::getInstance();
    juce::ComponentPeer *peer = getPeer();
    // The lens usually lies right over the point asked about, so the platform's hit test has to
    // look through it to reach the window beneath. Nothing may return before this is switched back
    // below, or the lens would stop receiving the mouse.
    if (peer)
        qor::platform::setWindowIsTransparentToHitTest(*peer, true);
    juce::Component *child = nullptr;
    // The desktop lists its windows from back to front, so counting down meets the frontmost
    // first, and the first component found ends the search.
    for (int i = desktop.getNumComponents(); --i >= 0 && !child;) {
        juce::Component *top = desktop.getComponent(i);
        if (!top || isOwnComponent(top) || !top->isVisible())
            continue;
        if (top->getScreenBounds().contains(screen))
            child = top->getComponentAt(top->getLocalPoint(nullptr, screen));
    }
    if (peer)
        qor::platform::setWindowIsTransparentToHitTest(*peer, false);
    // Over empty desktop the lens keeps what it was showing.
    if (!child)
        return;
    PatcherComponent *target = outermost_canvas(child);
    // Still the same patcher: moving the existing floating view is enough, and it is not rebuilt
    // on every mouse move.
    if (magnified_ && (child == magnified_ || target == magnified_)) {
        centerOnScreenPosition(screen);
        return;
    }
    if (!target)
        return;
    object *view = target->getPatcherView();
    // A refused view leaves the current magnification untouched. The floating view is refused so
    // that the lens cannot magnify its own content.
    if (!view || view == views_[1] || !owner_allows(view) ||
        object_attr_getsym(view, s("toolbarid")) == gensym(""))
        return;
    magnified_ = target;
    makeFloatingView(target);
    centerOnScreenPosition(screen);
    // A new floating view starts with the magnified view's state; this is the first copy, from the
    // magnified view to the floating one.
    for (const char *name : kSyncedAttributes)
        qor::magnifier_copy_attribute(views_[0], views_[1], s(name));
    repaint();
}

// Replaces the floating view with a new view on the target's patcher, hosted in the holder. It
// does not position it: the caller must follow with centerOnScreenPosition, which relies on the
// views_ entries filled here.
void PatcherMagnifierComponent::makeFloatingView(PatcherComponent *target) {
    freeFloatingView();
    // freeFloatingView has just cleared this, so it is set again.
    magnified_ = target;
    object *magnified = target->getPatcherView();
    object *floating = qor::patcherview_make(target->getPatcher(), nullptr, 1);
    if (PatcherComponent *canvas = canvas_of(floating)) {
        // Lets the view scroll past the patcher's edges, so that a point at the very edge can
        // still sit in the middle of the lens.
        canvas->getViewport()->setConstrainViewPosition(false);
        object_attr_setlong(floating, s("enablehscroll"), 0);
        object_attr_setlong(floating, s("enablevscroll"), 0);
        holder_->setContentComponent(canvas);
        // The lens only displays, so its content must not draw keyboard focus away from the
        // patcher being worked in.
        canvas->getContentComponent()->setWantsKeyboardFocus(false);
        patcherview_set_visible(floating, 1);
    }
    views_[0] = magnified;
    views_[1] = floating;
    object_attr_setobj(magnifier_, s("patcherview"), magnified);
    object_attr_setobj(magnifier_, s("floatingpatcherview"), floating);
}

// Can be called repeatedly, and with nothing magnified. Pass true when the floating view is
// already being destroyed, so that it is not freed a second time.
void PatcherMagnifierComponent::freeFloatingView(bool beingFreed) {
    // Emptied before anything else, so a call arriving while the view is being freed finds null
    // and does not free it again.
    object *floating = std::exchange(views_[1], nullptr);
    views_[0] = nullptr;
    const bool was = magnified_ != nullptr;
    magnified_ = nullptr;
    // The magnifier object lets go of both views before the floating one is freed below.
    object_attr_setobj(magnifier_, s("patcherview"), nullptr);
    object_attr_setobj(magnifier_, s("floatingpatcherview"), nullptr);
    // The canvas leaves the holder while it still exists; freeing the view first would leave the
    // holder with a dead component.
    if (holder_)
        holder_->setContentComponent(nullptr);
    if (floating && !beingFreed)
        object_free(floating);
    if (was || floating)
        repaint();
}

void PatcherMagnifierComponent::centerOnScreenPosition(juce::Point<int> screen) {
    object *magnified = views_[0], *floating = views_[1];
    if (!magnified || !floating)
        return;
    const int W = getWidth(), H = getHeight();
    qrect r{};
    patcherview_get_rect(magnified, &r);
    // Adds half a lens on every side, so corners can be centred too: a 600 by 400 view under a 200
    // by 200 lens gets (-100, -100, 800, 600).
    set_rect_attr(floating, "minimumviewspan", -W / 2, -H / 2, r.width + W, r.height + H);
    double cx = 0, cy = 0;
    patcherview_screen_to_canvas(magnified, screen.x, screen.y, &cx, &cy);
    // Half the window's size in canvas units, shown across the full window, is what gives the
    // twofold scale. For a 200 by 200 lens centred on (300, 200) the visible rectangle is (250,
    // 150, 100, 100).
    const int w = W / 2, h = H / 2;
    set_rect_attr(floating, "visiblecanvasrect", cx - w / 2, cy - h / 2, w, h);
    repaint();
}

// ---- the global mouse ----

bool PatcherMagnifierComponent::optionHeld(const juce::MouseEvent &e) const {
    // Either source is enough: the modifiers recorded in the event or the keyboard's state right
    // now.
    return e.mods.isAltDown() || juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
}

void PatcherMagnifierComponent::globalMouseMove(const juce::MouseEvent &e) {
    if (mode_ == UnderCursor || (mode_ == UnderCursorWithOption && optionHeld(e)))
        updateWithScreenPosition(e.getScreenPosition());
}

void PatcherMagnifierComponent::globalMouseDown(const juce::MouseEvent &e) {
    if (e.eventComponent && (e.eventComponent == this || isParentOf(e.eventComponent))) {
        const juce::Point<float> p = e.getEventRelativeTo(this).position;
        // hitTest accepts the whole square, so presses in the other three corners arrive here too;
        // only the lens and the wedge start a drag.
        if (lens_.contains(p) || handle_.contains(p)) {
            no_drag_ = 0;
            drag_start_ = getScreenPosition();
            return;
        }
    }
    // A press anywhere else blocks globalMouseDrag until a later press lands on the lens or wedge.
    no_drag_ = 1;
}

void PatcherMagnifierComponent::globalMouseDrag(const juce::MouseEvent &e) {
    // The settings button lies within the wedge, so pressing it also permits a drag; the menu flag
    // keeps the window still while the menu is open.
    if (menu_showing_ || no_drag_)
        return;
    if (e.eventComponent && (e.eventComponent == this || isParentOf(e.eventComponent))) {
        // Measured from the window's place at the press, not from its last place, so offsets do
        // not add up: a start of (100, 100) and an offset of (30, -10) give (130, 90).
        setTopLeftPosition(drag_start_ + e.getOffsetFromDragStart());
        // Only in this mode does moving the window change what it magnifies.
        if (mode_ == UnderMagnifier)
            updateWithCurrentPosition();
        return;
    }
    if (mode_ == UnderCursor || (mode_ == UnderCursorWithOption && optionHeld(e)))
        updateWithScreenPosition(e.getScreenPosition());
}

// ---- the settings menu ----

void PatcherMagnifierComponent::settingsButtonClicked() {
    if (menu_showing_)
        return;
    menu_showing_ = 1;
    // The component may be deleted while the menu is open, so no member is touched after the popup
    // returns until this pointer has been tested.
    juce::Component::SafePointer<PatcherMagnifierComponent> alive(this);
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    const char *texts[] = {"Magnify Under Cursor", "Magnify Under Cursor (Option Down)",
                           "Magnify Under Magnifier"};
    // Item numbers equal the Mode values 1 to 3, so the choice can be stored directly and 0 is
    // left to mean that nothing was chosen.
    for (int i = 0; i < 3; i++)
        jpopupmenu_additem(menu, i + 1, str_tr(texts[i]), nullptr, mode_ == i + 1, 0, nullptr);
    const juce::Rectangle<int> b = button_.getScreenBounds();
    const int chosen = jpopupmenu_popup_belowrect(
        menu, {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())},
        0);
    // The menu is a local, released before the test below so that both paths free it.
    jpopupmenu_destroy(menu);
    if (!alive)
        return;
    menu_showing_ = 0;
    if (chosen && chosen != mode_) {
        mode_ = chosen;
        updateWithCurrentPosition();
    }
}
