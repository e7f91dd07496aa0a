/*
** patcherview/canvas/patcher_component.cpp
** The canvas of a view: its component tree, made and ended in order, the
** switch between locked, unlocked and presentation display, and the
** small services the rest of the view asks of it.
*/
#include "patcherview/canvas/patcher_component.h"

#include "graphics/input/modifier_keys.h"
#include "patcherview/components/view_holder_box_component.h"
#include "patcherview/boxviews/post_circular_menu.h"
#include "patcherview/overlays/inspector_button_component.h"

#include "patcherview/canvas/feedback_listeners.h"
#include "graphics/input/mouse_cursor.h"

#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/canvas/patcher_look_and_feel.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/components/box_scaling_component.h"
#include "patcherview/components/box_sizing_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/view_hooks.h"

#include "boxes/base/jbox_geometry.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "core/legacy/legacy_keystate.h"
#include "patcher/undo/moniker.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

int64_t PatcherComponent::s_boxfadetime = 200;
int64_t PatcherComponent::s_scrollanimatetime = 200;
int64_t PatcherComponent::s_boxsnapmargin = 2;

const juce::Identifier PatcherComponent::PROP_SELECTED("selected");
const juce::Identifier PatcherComponent::PROP_START_X("start_x");
const juce::Identifier PatcherComponent::PROP_START_Y("start_y");
const juce::Identifier PatcherComponent::PROP_START_WIDTH("start_width");
const juce::Identifier PatcherComponent::PROP_START_HEIGHT("start_height");
const juce::Identifier PatcherComponent::PROP_START_FONTSIZE("start_fontsize");
const juce::Identifier PatcherComponent::PROP_SELECTED_AT_DRAG_START("selected_at_drag_start");

extern "C" {

qerr patchercomponent_getboxsnapmargin(void *, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_long(argc, argv, qlong(PatcherComponent::s_boxsnapmargin));
}

// A negative margin would make snapping push boxes apart: it counts as 0.
qerr patchercomponent_setboxsnapmargin(void *, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    const qlong margin = atom_getlong(argv);
    PatcherComponent::s_boxsnapmargin = margin < 0 ? 0 : margin;
    return QERR_NONE;
}

} // extern "C"

namespace {

// Only what is on screen repaints: a canvas not shown paints afresh when
// it is, and views without a window may live off the message thread.
void repaint_shown(juce::Component *c) {
    if (c && c->isShowing())
        c->repaint();
}

// What every canvas shares, made with the first one.
void init_process_state() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *name : {"minimumviewspan", "devicewidth", "deviceheight", "boxmouseenter",
                             "boxmousemove", "boxmouseleave", "ismappingenabled", "patchlinecolor"})
        gensym(name);
    preferences_define("patcher_boxsnapmargin", "long", "Box Snap Margin", nullptr, "Patching", 0,
                       qor::as_method(patchercomponent_getboxsnapmargin),
                       qor::as_method(patchercomponent_setboxsnapmargin), 0);
}

} // namespace

PatcherComponent::PatcherComponent(object *patcher, object *patcherview)
    : DragRecipient(this), patcher_(patcher), view_(patcherview) {
    setComponentID("PatcherComponent");
    init_process_state();
    bounds_request_ = qelem_new(this, boundsRequestRun);
    makeLayers();
    zoom_ = std::make_unique<ZoomController>(this, canvas_.get());
    box_table_ = hashtab_new(0);
    line_table_ = hashtab_new(0);
    box_selection_ = std::make_unique<SelectedComponentSet>(this);
    line_selection_ = std::make_unique<SelectedComponentSet>(this);
    controller_ = patcher_ ? jpatcher_get_controller(patcher_) : nullptr;
    placeLayers();
    viewport_ = std::make_unique<PatcherViewport>(this);
    addAndMakeVisible(viewport_.get());
    viewport_->setLookAndFeel(PatcherLookAndFeel::getInstance());
    viewport_->setViewedComponent(content_.get(), false);
    canvas_->setBounds(-32768, -32768, 65536, 65536);
    for (int i = 0; i < canvas_->getNumChildComponents(); i++)
        canvas_->getChildComponent(i)->setBounds(canvas_->getLocalBounds());
    freeCachedImages();
    addFeedbackListeners(this);
}

// Layers take no clicks themselves (the constructor of the layer says
// so); the patch-line layer takes none at all, since this component
// hit-tests lines itself, and it draws from an image.
void PatcherComponent::makeLayers() {
    content_ = std::make_unique<PatcherContentComponent>(this);
    canvas_ = std::make_unique<juce::Component>();
    canvas_->setComponentID("canvas");
    struct Made {
        std::unique_ptr<PatcherLayerComponent> *layer;
        const char *id;
    } made[] = {{&background_layer_, "backgroundbox"}, {&box_layer_, "box"},
                {&line_layer_, "patchline"},          {&hide_layer_, "hidewhendragging"},
                {&tools_layer_, "tools"},             {&patching_tools_layer_, "patchingtools"}};
    for (const Made &m : made) {
        *m.layer = std::make_unique<PatcherLayerComponent>();
        (*m.layer)->setComponentID(m.id);
    }
    line_layer_->setBufferLayerToImage(true);
    canvas_->setInterceptsMouseClicks(false, true);
    line_layer_->setInterceptsMouseClicks(false, false);
}

// Adding sets the stacking, bottom first.
void PatcherComponent::placeLayers() {
    content_->addAndMakeVisible(canvas_.get());
    for (auto *layer : {background_layer_.get(), box_layer_.get(), line_layer_.get(),
                        tools_layer_.get(), hide_layer_.get(), patching_tools_layer_.get()})
        canvas_->addAndMakeVisible(layer);
}

// Sizing handles, selections, box and line components and the inspector
// button end here first; the layers that hold tools go before the
// viewport, which only shows the content component. The selections go
// without a word: nobody is left to hear it.
PatcherComponent::~PatcherComponent() {
    being_destroyed_ = true;
    // Keys released while this canvas could not hear them are released now,
    // not at the next key typed into another one.
    held_keys_watch_.reset();
    releaseKeysNoLongerDown(nullptr);
    inspector_button_.reset();
    // Overlays in the layers are this canvas's to delete.
    for (juce::Component *t : std::vector<juce::Component *>(tinges_))
        delete t;
    tinges_.clear();
    delete target_.getComponent();
    disable_screen_.reset();
    edit_box_ = learning_focus_ = nullptr;
    sizing_handles_.clear();
    line_selection_.reset();
    line_components_.clear();
    box_selection_.reset();
    group_individual_ = nullptr;
    box_components_.clear();
    listeners_.clear();
    hide_layer_.reset();
    scaling_.reset();
    tools_layer_.reset();
    patching_tools_layer_.reset();
    if (viewport_)
        viewport_->setLookAndFeel(nullptr);
    viewport_.reset();
    if (box_table_)
        hashtab_chuck(box_table_);
    if (line_table_)
        hashtab_chuck(line_table_);
    box_table_ = line_table_ = nullptr;
    if (bounds_request_)
        qelem_free(bounds_request_);
    bounds_request_ = nullptr;
}

void PatcherComponent::boundsRequestRun(void *owner) {
    static_cast<PatcherComponent *>(owner)->doUpdateBounds();
}

void PatcherComponent::initBoundsAndVisibility() {
    resized();
    updateVisibilityOfContent(false);
}

// Shift slows an animated switch down so that it can be watched.
void PatcherComponent::updateVisibilityOfContent(bool animate) {
    int64_t fade = 0;
    if (isShowing())
        fade = animate ? object_attr_getlong(patcher_, gensym("boxanimatetime")) * (ShiftKeyDown() ? 7 : 1)
                       : s_boxfadetime;
    content_fade_time_ = fade;
    if (animate)
        zoom_->setFadeTime(int(fade));
    const bool locked = getLocked();
    const bool presentation = getPresentation();
    viewport_->notifyLocked();
    if (isShowing() || isOnDesktop())
        grabKeyboardFocus();
    object_notify(view_, gensym("startdrag"), nullptr);
    object_notify(view_, gensym("enddrag"), nullptr);
    stackLayers(locked, presentation);
    updateBoxesForLock(locked);
    line_selection_->updateSelectionForView();
    box_selection_->updateSelectionForView();
    patchernotify_bglocked();
    if (locked || presentation) {
        inspector_button_.reset();
        content_->setMouseCursor(qor::mouse_cursor(JMOUSE_CURSOR_ARROW));
    }
    if (auto update = qor::view_hooks().mapping_overlay_update_visibility)
        if (juce::Component *overlay = getMappingOverlayComponent())
            update(overlay, view_);
    keepScrollAcrossExtentChange();
    repaint_shown(content_.get());
    zoom_->setFadeTime(0);
}

// A hidden box shows only while the view is unlocked, and each box's
// frame and clicks follow the lock; a switch of presentation alone does
// not tell the boxes of a lock.
void PatcherComponent::updateBoxesForLock(bool locked) {
    const bool changed = boxes_locked_ != int(locked);
    boxes_locked_ = int(locked);
    for (const auto &c : box_components_) {
        if (changed)
            c->notify_locked(locked);
        if (object *box = c->getBox())
            c->setVisible(!jbox_hiddenforview(box, view_));
    }
}

// Locked, lines lie under the boxes but above background boxes; unlocked,
// over every box so that they can be picked.
void PatcherComponent::stackLayers(bool locked, bool presentation) {
    line_layer_->toBehind(locked ? box_layer_.get() : tools_layer_.get());
    line_layer_->setVisible(true);
    patching_tools_layer_->setVisible(!presentation);
}

void PatcherComponent::keepScrollAcrossExtentChange() {
    const qpt kept = canvasPointAtViewPosition();
    const qpt origin{0, 0};
    scrollViewportTo(&origin, false);
    doUpdateBounds();
    scrollViewportTo(&kept, false);
}

// Boxes that draw through an image buffer start from a new one when
// they exist; the viewport drops its own.
void PatcherComponent::freeCachedImages() {
    if (viewport_)
        viewport_->setBufferedToImage(false);
}

// A view shown inside a box lets a locked Shift+Command drag through to
// that box; the box classes that allow it come with box views.
// A contained canvas lets a Command-Shift press through to the view holder
// showing it, which drag-scrolls it when the box allows that while locked.
bool PatcherComponent::hitTest(int x, int y) {
    auto *holder = dynamic_cast<ViewHolderBoxComponent *>(getParentComponent());
    if (holder && holder->lockedDragScroll() && getLocked()) {
        const qlong m = qor_modifiers_from_juce_modifier_keys(
            juce::ModifierKeys::currentModifiers, 0);
        if ((m & 3) == 3)
            return false;
    }
    return juce::Component::hitTest(x, y);
}

void PatcherComponent::visibilityChanged() {
    if (!isShowing())
        freeCachedImages();
}

void PatcherComponent::parentHierarchyChanged() { visibilityChanged(); }

void PatcherComponent::lookAndFeelChanged() {
    if (view_)
        object_method(view_, gensym("updatelookandfeel"));
}

void PatcherComponent::grabKeyboardFocus() {
    if (!content_) {
        juce::Component::grabKeyboardFocus();
        return;
    }
    if (content_->isShowing())
        content_->grabKeyboardFocus();
}

void PatcherComponent::patchernotify_rect() {}

void PatcherComponent::patchernotify_bgcolor() {
    if (content_)
        repaint_shown(content_.get());
}

// Background boxes take clicks only where the patcher does not lock the
// background, or where the view is locked anyway.
void PatcherComponent::patchernotify_bglocked() {
    const bool clicks = getLocked() || !jpatcher_get_bglocked(patcher_);
    background_layer_->setInterceptsMouseClicks(false, clicks);
}

juce::Component *PatcherComponent::getMappingOverlayComponent() const {
    return viewport_ ? viewport_->getMappingOverlay() : nullptr;
}

bool PatcherComponent::getLocked() const { return patcherview_get_locked(view_) != 0; }

bool PatcherComponent::getPresentation() const { return patcherview_get_presentation(view_) != 0; }

BoxComponent *PatcherComponent::boxComponentFromBox(object *box) const {
    void *found = nullptr;
    if (!box_table_ || !box || hashtab_lookup(box_table_, box, &found) != QERR_NONE)
        return nullptr;
    return static_cast<BoxComponent *>(found);
}

namespace {

struct BoxOf {
    void *component;
    object *box;
};

qlong find_box_of(void *entry, void *data) {
    auto *e = static_cast<hashtab_entry *>(entry);
    auto *search = static_cast<BoxOf *>(data);
    if (e->e_value == search->component)
        search->box = static_cast<object *>(e->e_key);
    return 0;
}

} // namespace

object *PatcherComponent::boxOfComponent(BoxComponent *component) const {
    BoxOf search{component, nullptr};
    if (box_table_ && component)
        hashtab_funall(box_table_, find_box_of, &search);
    return search.box;
}

// A box may refuse to be locked with the others while unselected.
bool PatcherComponent::getAutoLockUnselected(BoxComponent *box) const {
    if (!object_attr_getlong(view_, gensym("autolockunselected")))
        return false;
    if (!box)
        return true;
    object *found = boxOfComponent(box);
    if (!found)
        return true;
    symbol *refuse = gensym("noautolockunselected");
    if (!my_object_getmethod(found, refuse))
        return true;
    return !object_method(found, refuse);
}

PatcherComponent *PatcherComponent::getTopLevelPatcherComponent() {
    PatcherComponent *top = this;
    for (auto *c = getParentComponent(); c; c = c->getParentComponent())
        if (auto *canvas = dynamic_cast<PatcherComponent *>(c))
            top = canvas;
    return top;
}

void PatcherComponent::setLearningFocusBox(BoxComponent *box, bool reveal) {
    learning_focus_ = box;
    if (box && reveal)
        if (object *b = boxOfComponent(box)) {
            atom a;
            atom_setobj(&a, b);
            typedmess(view_, gensym("reveal"), 1, &a);
        }
    repaint_shown(getMappingOverlayComponent());
}

void PatcherComponent::freeInspectorButtonIfSafe() { inspector_button_.reset(); }

InspectorButtonComponent *PatcherComponent::getInspectorButton() const {
    return static_cast<InspectorButtonComponent *>(inspector_button_.get());
}

// The button goes with the menu; a fake move lets the hover state catch up
// with where the pointer is once the menu closes.
void PatcherComponent::showCircleMenuFor(BoxComponent *box) {
    circle_menu_requests_++;
    inspector_button_.reset();
    juce::Component::SafePointer<PatcherComponent> alive(this);
    PostCircularMenu::show(box, this);
    if (!alive)
        return;
    juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (!mouse.isDragging())
        mouse.triggerFakeMove();
}

// Selections come later: until then there is nothing to clear first. A
// box whose edit does not begin is not the edited box.
void PatcherComponent::beginEditBox(object *box, char *text) {
    BoxComponent *c = g_msg_debug_intraceloop ? nullptr : boxComponentFromBox(box);
    if (!c)
        return;
    if (edit_box_ && edit_box_ != c && edit_box_->isEditing())
        edit_box_->endEdit();
    deselectAll(BoxSelection);
    deselectAll(LineSelection);
    if (c->beginEdit(nullptr) || c->isEditing())
        edit_box_ = c;
    if (text)
        c->insertText(text);
}

void PatcherComponent::setEditBoxHighlightedRegion(int start, int end) {
    if (edit_box_)
        edit_box_->setTextHighlightedRegion(start, end);
}

void PatcherComponent::setEditBoxCaretPosition(int position) {
    if (edit_box_)
        edit_box_->setTextCaretPosition(position);
}

// Ending an object box's edit may replace the box: it is found again by
// its moniker.
BoxComponent *PatcherComponent::endEditBox() {
    BoxComponent *c = edit_box_;
    if (!c)
        return nullptr;
    object *edited = c->getBox();
    object *moniker = jpatcher_monikerforobject(patcher_, edited);
    c->endEdit();
    if (edit_box_ == c)
        edit_box_ = nullptr;
    object *box = moniker ? jpatcher_objectformoniker(patcher_, moniker) : edited;
    if (moniker)
        object_free(moniker);
    return box ? boxComponentFromBox(box) : nullptr;
}
