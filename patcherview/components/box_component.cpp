/*
** patcherview/components/box_component.cpp
** A box component's life: construction and destruction, the canvas's
** notifications, the contained component and progress bar, and the small
** services the canvas and the view call on a box shown in one view.
*/
#include "patcherview/components/box_component.h"

#include "core/objects/object_serial.h"

#include "patcher/notify/patcher_viewnotices.h"
#include "patcher/patchers/patcher_record.h"
#include "patcherview/boxviews/post_circular_menu.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/text/textfield_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cmath>

const juce::Identifier BoxComponent::PROP_BOXCOMPONENT("BoxComponent");
juce::Array<juce::KeyPress> BoxComponent::s_current_box_keys_down;

namespace {

symbol *ps_framelayername = nullptr;
symbol *ps_bglayername = nullptr;

jbox *record(object *box) { return reinterpret_cast<jbox *>(box); }

} // namespace

void box_call_with_view(object *box, const char *name, object *view) {
    symbol *s = gensym(name);
    if (box && zgetfn(box, s))
        object_method(box, s, box, view);
}

symbol *box_component_framelayername() { return ps_framelayername; }
symbol *box_component_bglayername() { return ps_bglayername; }

BoxComponent::BoxComponent(PatcherComponent *canvas, object *box)
    : SelectableComponent(canvas), DragRecipient(this), box_(box) {
    makeSymbols();
    if (box_ && record(box_)->b_opaque)
        setOpaque(true);
    if (box_ && record(box_)->b_useimagebuffer)
        setBufferedToImage(true);
    mouse_listener_ = std::make_unique<BoxComponentMouseListener>(this);
    addMouseListener(mouse_listener_.get(), false);
    getProperties().set(PatcherComponent::PROP_SELECTED, 0);
    getProperties().set(PROP_BOXCOMPONENT, 1);
    if (object *field = box_ ? jbox_get_textfield(box_) : nullptr)
        makeTextfieldComponent(field);
    if (box_ && (zgetfn(box_, gensym("boxscreenrectchanged")) ||
                 zgetfn(box_, gensym("boxvisibilitychanged"))))
        watcher_ = std::make_unique<MyComponentMovementWatcher>(this);
    notify_locked(canvasLocked());
}

void BoxComponent::makeSymbols() {
    if (ps_framelayername)
        return;
    ps_framelayername = gensym("#framelayer");
    ps_bglayername = gensym("#bglayer");
    for (const char *s : {"gethintdelay", "boxmousemove", "boxmouseenter", "boxmouseleave",
                          "paintoverchildren", "wantsunlockedinteraction", "cornersize"})
        gensym(s);
}

BoxComponent::~BoxComponent() {
    // The canvas's table knows the box by its address, freed or not.
    object *const key = box_;
    auto *patcher = getCanvas() ? reinterpret_cast<jpatcher *>(getCanvas()->getPatcher()) : nullptr;
    // A patcher that is being freed takes its boxes' edits with it: ending
    // one here would write into a document that is going away.
    // The edit's end may replace and free the box (an object box retyped):
    // nothing restacks a component that is going anyway, and a freed box
    // is touched no more (its serial says whether it still lives).
    if (isEditing() && !(patcher && patcher->p_freeingboxes) && textfield_ &&
        !doesDisplayPatcherView() && !getCanvas()->isBeingDestroyed()) {
        const uint64_t serial = qor::object_serial(box_);
        textfield_->endEdit();
        if (!qor::object_byserial(serial))
            box_ = nullptr;
    }
    delete textfield_;
    textfield_ = nullptr;
    invalidateFrame();
    if (layers_)
        object_free(layers_);
    layers_ = nullptr;
    if (outline_path_)
        jgraphics_path_destroy(outline_path_);
    outline_path_ = nullptr;
    watcher_.reset();
    removeMouseListener(mouse_listener_.get());
    mouse_listener_.reset();
    // The box-view method takes the view alone.
    if (object *view = getView(); view && box_ && zgetfn(box_, gensym("freepatcherview")))
        object_method(box_, gensym("freepatcherview"), view);
    if (juce::Component *c = contained_.getComponent())
        delete c;
    // A box freed in the middle of its press (by its own object or by a
    // script) hears no release: the gesture its press opened ends here.
    if (gesture_opened_) {
        usergesture_end();
        gesture_opened_ = false;
    }
    if (getCanvas())
        getCanvas()->notifyBoxComponentIsAboutToDie(this, key);
}

object *BoxComponent::getView() const {
    return getCanvas() ? getCanvas()->getPatcherView() : nullptr;
}

// The box's drop actions place what they make at the drop in canvas units,
// as a drop onto the canvas does: the point reaches the box converted, and
// the descriptor keeps the desktop point (for the choice menu) set here.
void BoxComponent::itemDropped(const SourceDetails &details) {
    setRecipientComponent(this);
    PatcherComponent *canvas = getCanvas();
    if (!canvas) {
        DragRecipient::itemDropped(details);
        return;
    }
    if (_jdrag *drag = getDrag(details.description.toString())) {
        const juce::Point<int> screen = localPointToGlobal(details.localPosition);
        jdrag_setglobalcoords(drag, screen.x, screen.y);
    }
    double cx = 0, cy = 0;
    canvas->componentPositionToCanvas(this, details.localPosition.x, details.localPosition.y, cx,
                                      cy);
    const SourceDetails atCanvas(details.description, details.sourceComponent.get(),
                                 {int(std::lround(cx)), int(std::lround(cy))});
    setRecipientComponent(nullptr);
    DragRecipient::itemDropped(atCanvas);
    setRecipientComponent(this);
}

bool BoxComponent::canvasLocked() const { return getCanvas() && getCanvas()->getLocked(); }

// Each of these changes what the frame shows (tabs, discs, the frame of
// a box in presentation), so the frame image is drawn again.
void BoxComponent::setPointerOver(bool over) {
    if (pointer_over_ == over)
        return;
    pointer_over_ = over;
    invalidateFrame();
    repaint();
}

void BoxComponent::setEditHover(bool hover) {
    if (edit_hover_ == hover)
        return;
    edit_hover_ = hover;
    invalidateFrame();
    repaint();
}

void BoxComponent::setHasInspectorButton(bool has) {
    has_inspector_button_ = has;
    invalidateFrame();
    repaint();
}

// ---- selection ----

symbol *BoxComponent::getType() { return gensym("box"); }

bool BoxComponent::canSelect() { return !isEditing(); }

bool BoxComponent::isSelected() const {
    return bool(getProperties()[PatcherComponent::PROP_SELECTED]);
}

void BoxComponent::selectionStatusChanged(bool selected) {
    invalidateFrame();
    object *view = getView();
    if (selected) {
        if (focus_sent_ && box_ && zgetfn(box_, gensym("focuslost")))
            object_method(box_, gensym("focuslost"), box_, view);
        return;
    }
    if (getCanvas() && getCanvas()->getAutoLockUnselected(this) && hasKeyboardFocus(false)) {
        focus_sent_ = true;
        box_call_with_view(box_, "focusgained", view);
    }
}

// ---- notifications from the canvas ----

void BoxComponent::notify_rect() { updateComponentBounds(); }

void BoxComponent::notify_presentation_rect() {
    invalidateFrame();
    updateComponentBounds();
}

void BoxComponent::notify_canhilite(bool locked) {
    const bool wants = !locked || (box_ && jbox_get_canhilite(box_));
    setWantsKeyboardFocus(wants);
    setMouseClickGrabsKeyboardFocus(wants);
}

void BoxComponent::notify_locked(bool locked) {
    notify_canhilite(locked);
    invalidateFrame();
    box_call_with_view(box_, "patcherview_notify_locked", getView());
    if (juce::Component *c = contained_.getComponent())
        c->setInterceptsMouseClicks(locked && contained_clicks_, locked && contained_child_clicks_);
    if (textfield_ && !doesDisplayPatcherView()) {
        if (locked && isEditing())
            endEdit();
        textfield_->updateMouseInterception();
    }
    // The frame and the rings follow the lock: a buffered image must not
    // keep the old ones.
    repaint();
}

void BoxComponent::notify_presentation() {
    object *view = getView();
    box_call_with_view(box_, "patcherview_notify_presentation", view);
    setVisible(!(box_ && view && jbox_hiddenforview(box_, view)));
    setAlpha(1.0f);
    invalidateFrame();
    repaint();
}

void BoxComponent::textfieldComponentNotifyTextChanged(const char *text) {
    symbol *s = gensym("settext");
    if (box_ && zgetfn(box_, s))
        object_method(box_, s, text);
    updateComponentBounds();
}

void BoxComponent::textfieldComponentMouseDownOnCharacter(int index, int count,
                                                          const juce::String &text) {
    atom a[3];
    atom_setlong(a, index);
    atom_setlong(a + 1, count);
    atom_setsym(a + 2, gensym(text.toRawUTF8()));
    if (box_)
        typedmess(box_, gensym("mousedownonchar"), 3, a);
    if (textfield_)
        textfield_->editorMouseDown();
}

// ---- other services ----

void BoxComponent::setContainedComponent(juce::Component *c) {
    contained_ = c;
    if (!c)
        return;
    bool clicks = true, children = true;
    c->getInterceptsMouseClicks(clicks, children);
    contained_clicks_ = clicks;
    contained_child_clicks_ = children;
    addAndMakeVisible(c);
    if (!canvasLocked())
        c->setInterceptsMouseClicks(false, false);
    resized();
    if (watcher_)
        watcher_->componentMovedOrResized(true, true);
}

bool BoxComponent::doesDisplayPatcherView() { return false; }

void BoxComponent::forgetContainedComponent() {}

void BoxComponent::startProgress(double *progress) {
    if (progress_ || !progress)
        return;
    progress_ = std::make_unique<juce::ProgressBar>(*progress);
    progress_->setPercentageDisplay(false);
    progress_->setColour(juce::ProgressBar::backgroundColourId,
                         juce::Colours::white.withAlpha(0.0f));
    jrgba bg{0, 0, 0, 1}, fg{};
    if (box_)
        object_attr_getjrgba(box_, gensym("bgcolor"), &bg);
    jgraphics_jrgba_contrasting(&fg, &bg, 1.0);
    progress_->setColour(juce::ProgressBar::foregroundColourId,
                         juce::Colour::fromFloatRGBA(float(fg.red), float(fg.green),
                                                     float(fg.blue), 0.5f));
    addAndMakeVisible(progress_.get());
    resized();
}

void BoxComponent::stopProgress() { progress_.reset(); }

void BoxComponent::setHilitedInletOutlet(int index, bool outlet) {
    (outlet ? hilited_outlet_ : hilited_inlet_) = index;
    invalidateFrame();
    repaint();
}

bool BoxComponent::boxWantsDoubleClick() {
    if (!box_)
        return false;
    if (object_classname(box_) == gensym("newobj")) {
        object *o = jbox_get_object(box_);
        if (!o)
            return false;
        if (zgetfn(o, gensym("dblclick")))
            return true;
        return zgetfn(o, gensym("mousedoubleclick")) != nullptr;
    }
    return zgetfn(box_, gensym("mousedoubleclick")) != nullptr;
}

void BoxComponent::showInletMenu(long inlet, long) {
    if (PatcherComponent *canvas = getCanvas())
        PostCircularMenu::showInletMenu(this, canvas->getPatcherView(), int(inlet), 0);
}

bool BoxComponent::help(bool) { return false; }


// ---- the box listeners ----

BoxComponentMouseListener::BoxComponentMouseListener(BoxComponent *owner) : owner_(owner) {}

BoxComponentMouseListener::~BoxComponentMouseListener() {
    if (owner_)
        owner_->removeMouseListener(this);
}

void BoxComponentMouseListener::tell(const juce::MouseEvent &e, const char *message) {
    if (e.eventComponent != owner_ || !owner_->getCanvas())
        return;
    box_tell_listeners(owner_->getCanvas(), owner_->getBox(), message);
}

void box_tell_listeners(PatcherComponent *canvas, object *box, const char *message) {
    qlong count = 0;
    object **list = jpatcher_boxlisteners(canvas->getPatcher(), &count);
    if (!list)
        return;
    // A listener may leave the list while it hears the message.
    const std::vector<object *> listeners(list, list + count);
    symbol *s = gensym(message);
    object *view = canvas->getPatcherView();
    for (object *listener : listeners)
        object_method(listener, s, box, view);
}

void BoxComponentMouseListener::mouseMove(const juce::MouseEvent &e) { tell(e, "boxmousemove"); }
void BoxComponentMouseListener::mouseEnter(const juce::MouseEvent &e) { tell(e, "boxmouseenter"); }
void BoxComponentMouseListener::mouseExit(const juce::MouseEvent &e) { tell(e, "boxmouseleave"); }
void BoxComponentMouseListener::mouseDown(const juce::MouseEvent &e) { tell(e, "boxmousedown"); }
void BoxComponentMouseListener::mouseUp(const juce::MouseEvent &e) { tell(e, "boxmouseup"); }

// ---- the movement watcher ----

MyComponentMovementWatcher::MyComponentMovementWatcher(BoxComponent *owner)
    : juce::ComponentMovementWatcher(owner), owner_(owner) {}

void MyComponentMovementWatcher::componentMovedOrResized(bool, bool) {
    if (owner_->getCanvas())
        box_call_with_view(owner_->getBox(), "boxscreenrectchanged", owner_->getCanvas()->getPatcherView());
}

void MyComponentMovementWatcher::componentPeerChanged() { componentMovedOrResized(true, true); }

void MyComponentMovementWatcher::componentVisibilityChanged() {
    object *box = owner_->getBox();
    symbol *s = gensym("boxvisibilitychanged");
    if (box && owner_->getCanvas() && zgetfn(box, s))
        object_method(box, s, box, owner_->getCanvas()->getPatcherView(),
                      reinterpret_cast<void *>(qlong(owner_->isShowing())));
}

// ---- selection seen from box classes ----

extern "C" bool jbox_is_selected_in_view(object *box, object *view) {
    if (!box || !view || patcherview_get_locked(view))
        return false;
    symbol *target = gensym("formatpalette_istarget");
    if (zgetfn(view, target) && object_method(view, target, box))
        return false;
    auto *canvas = static_cast<PatcherComponent *>(object_method(view, gensym("patchercomponent")));
    BoxComponent *c = canvas ? canvas->boxComponentFromBox(box) : nullptr;
    return c && c->isSelected();
}
