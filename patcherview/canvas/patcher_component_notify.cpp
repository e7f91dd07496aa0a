/*
** patcherview/canvas/patcher_component_notify.cpp
** What the document's notices do to one canvas: box and line components
** made, restacked, shown, hidden, repainted, told to update and removed,
** and the extent's update asked for once per pass of the main queue.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/boxviews/jboxview.h"
#include "patcherview/components/view_holder_box_component.h"
#include "patcherview/overlays/inspector_button_component.h"
#include "patcherview/components/selected_component_set.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/view/view_hooks.h"

#include "boxes/groups/jboxgroup.h"
#include "boxes/base/jbox_geometry.h"
#include "runtime/workspace/workspace.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

namespace {

// Takes null and does nothing, so a caller can pass a component lookup's result straight in; a
// component that is hidden, or sits inside a hidden parent, is skipped as well.
void repaint_shown(juce::Component *c) {
    if (c && c->isShowing())
        c->repaint();
}

// False when there is no workspace: the test of ws stops the second call from getting a null
// pointer. The flag is a place for that call to write to and is not read here.
bool workspace_restoring() {
    qorworkspace *ws = qorworkspace_getglobal();
    char flag = 0;
    return ws && qorworkspace_inside_restore(ws, &flag);
}

// Looks the method up before sending, so a box that has no method of that name is passed over
// instead of being sent a message it can't answer.
void call_if_answered(object *box, const char *name, object *view) {
    if (zgetfn(box, gensym(name)))
        object_method(box, gensym(name), view);
}

} // namespace

// ---- boxes ----

void PatcherComponent::boxnotify_rect(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box))
        c->notify_rect();
    requestUpdateBounds();
}

void PatcherComponent::boxnotify_hidden(object *box) {
    // A fade may still be running from an earlier hide. It is cancelled without jumping to its
    // end, and alpha goes back to 1, so that a box shown again isn't left half transparent.
    if (BoxComponent *c = boxComponentFromBox(box)) {
        juce::Desktop::getInstance().getAnimator().cancelAnimation(c, false);
        c->setAlpha(1.0f);
        c->setVisible(!jbox_hiddenforview(box, view_));
    }
    requestUpdateBounds();
}

void PatcherComponent::boxnotify_canhilite(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box))
        c->notify_canhilite(getLocked());
}

// The background flag decides which layer holds the component, and boxnotify_zorder reads that
// flag afresh, so restacking is also what moves the box from one layer to the other.
void PatcherComponent::boxnotify_background(object *box) {
    boxnotify_zorder(box);
    requestUpdateBounds();
}

// Unlocked, clicks stay with editing; the lock switch applies the flag.
void PatcherComponent::boxnotify_ignoreclick(object *box) {
    BoxComponent *c = boxComponentFromBox(box);
    if (!c || !getLocked())
        return;
    // The same value is passed for the component and for its children: an ignoring box lets clicks
    // through everywhere, including over a component it contains.
    const bool takes = !jbox_get_ignoreclick(box);
    c->setInterceptsMouseClicks(takes, takes);
}

// Builds the component, enters it in the lookup, then runs the ordinary notices so that a new box
// reaches its state by the same code as a changed one. A second notice for a box that already has
// a component returns at once, so a box never gets two here.
void PatcherComponent::boxnotify_newobject(object *box) {
    if (!box || boxComponentFromBox(box))
        return;
    std::unique_ptr<BoxComponent> made;
    if (jboxview_display_containingview(box))
        made = std::make_unique<ViewHolderBoxComponent>(this, box);
    else
        made = std::make_unique<BoxComponent>(this, box);
    BoxComponent *c = made.get();
    // Must come before the notices below: each of them finds the component through this lookup and
    // would do nothing for a box not yet entered.
    setBoxComponentForBox(box, c);
    // Ownership passes to the vector here and made is empty afterwards. The raw pointer c stays
    // good, since growth of the vector moves the owning pointers and not the component itself.
    box_components_.push_back(std::move(made));
    boxnotify_canhilite(box);
    boxnotify_zorder(box);
    requestUpdateBounds();
    boxnotify_ignoreclick(box);
    boxnotify_hidden(box);
    boxnotify_presentation(box);
    c->updateComponentBounds();
    // The box hears of the view once its component is stacked, sized and shown or hidden.
    // newpatcherview wins over internalnewpatcherview, so a box answering both gets the first
    // alone; patcherview_vis follows in either case.
    if (view_) {
        if (zgetfn(box, gensym("newpatcherview")))
            object_method(box, gensym("newpatcherview"), view_);
        else
            call_if_answered(box, "internalnewpatcherview", view_);
        call_if_answered(box, "patcherview_vis", view_);
    }
    requestUpdateBounds();
}

// The box drawn next after this one, whose component this one's stands
// behind: within a layer, components stack as the document draws its
// boxes. The patcher's box list keeps the newest box first, so drawing
// order runs from the list's end towards its head.
object *PatcherComponent::nextReferenceBox(object *box, bool background) const {
    object *next = jbox_get_prevobject(box);
    if (!next)
        return nullptr;
    const bool next_background = jbox_get_background(next) != 0;
    if (next_background == background)
        return next;
    // A background box followed by a foreground one has no reference, and its caller then puts it
    // at the front of the background layer.
    if (background)
        return nullptr;
    // A foreground box looks past the background boxes, which live in another layer. With drawing
    // order F1, B1, B2, F2, the reference for F1 is F2; for F2 the walk runs out and gives null.
    while (next && jbox_get_background(next))
        next = jbox_get_prevobject(next);
    return next;
}

// Picks the layer from the background flag, moves the component there if needed, then places it
// among its siblings. Called for new boxes and for changed ones, so it must work whether or not
// the component has a parent yet.
void PatcherComponent::boxnotify_zorder(object *box) {
    BoxComponent *c = boxComponentFromBox(box);
    if (!c)
        return;
    const bool background = jbox_get_background(box) != 0;
    PatcherLayerComponent *layer = background ? background_layer_.get() : box_layer_.get();
    object *ref = nextReferenceBox(box, background);
    BoxComponent *behind = ref ? boxComponentFromBox(ref) : nullptr;
    // Stacking behind another component needs a common parent. A reference whose component still
    // sits in the other layer is treated as missing, and this box goes to the front instead.
    if (behind && behind->getParentComponent() != layer)
        behind = nullptr;
    // Hidden while it changes parent, so it doesn't show at the wrong depth; the end of the method
    // makes it visible again. A box that lands in an invisible layer also leaves the selection,
    // since the user could no longer see what is selected.
    if (c->getParentComponent() != layer) {
        c->setVisible(false);
        layer->addChildComponent(c);
        if (!layer->isVisible())
            box_selection_->deselect(c);
    }
    if (behind && behind != c)
        c->toBehind(behind);
    else if (!behind)
        c->toFront(false);
    // Can show the component but doesn't hide one that should be hidden; boxnotify_hidden sets
    // both ways.
    if (!jbox_hiddenforview(box, view_))
        c->setVisible(true);
}

// Finishes a press whose component is about to go, by building a release and handing it to
// mouseUp. Does nothing unless the press began on this very component. The component must still
// exist here, because the event names it as both source and origin.
void PatcherComponent::endPressOn(juce::Component *component) {
    if (!component || pressed_.getComponent() != component)
        return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // The source that began the press is preferred; if it is gone or no longer dragging, the
    // desktop's first source stands in, since an event can't be built without one.
    juce::MouseInputSource *source = desktop.getMouseSource(press_source_);
    if (!source || !source->isDragging())
        source = desktop.getMouseSource(0);
    if (!source) {
        pressed_ = nullptr;
        press_source_ = -1;
        return;
    }
    const juce::Time now = juce::Time::getCurrentTime();
    // The release reuses the position and modifiers of the press, with a click count of 1 and no
    // drag, so it can't pass for the end of a double click.
    juce::MouseEvent up(*source, press_position_, press_mods_, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        component, component, now, press_position_, now, 1, false);
    mouseUp(up, component);
}

// The desktop's animator fades an image of the component away; the
// component itself hides at once either way.
void PatcherComponent::fadeAndHide(juce::Component *component, bool painted) {
    repaint_shown(component);
    // Hides without a fade while a workspace is being restored, when the fade time is zero, or
    // when the component was never painted and so has nothing on screen to fade from.
    if (workspace_restoring() || s_boxfadetime == 0 || !painted)
        component->setVisible(false);
    else
        juce::Desktop::getInstance().getAnimator().fadeOut(component, int(s_boxfadetime));
}

// Takes the component apart while the box still exists. Every pointer to it is dropped first, then
// its lookup entry and its parent, and the owning vector destroys it last. A box without a
// component just asks for the bounds update.
void PatcherComponent::boxnotify_free(object *box) {
    BoxComponent *c = boxComponentFromBox(box);
    if (c) {
        // The box still stands but is going: the text typed into it goes
        // with it, since entering it now would retype the box in the middle
        // of its free.
        if (TextfieldComponent *field = c->getTextfieldComponent())
            field->abandonEdit();
        if (learning_focus_ == c)
            learning_focus_ = nullptr;
        if (edit_box_ == c)
            edit_box_ = nullptr;
        if (getInspectorButton() && getInspectorButton()->getBoxComponent() == c)
            inspector_button_.reset();
        // Runs while the component is alive and still found by lookup, since the release it makes
        // is delivered to that component.
        endPressOn(c);
        if (mouse_near_.getComponent() == c)
            updateMouseNearParameters(0, nullptr, 0);
        fadeAndHide(c, c->hasBeenPainted());
        box_selection_->deselect(c);
        if (group_individual_ == c)
            setGroupIndividualSelection(nullptr);
        freeBoxSizingComponentsForBoxComponent(c);
        setBoxComponentForBox(box, nullptr);
        if (auto *parent = c->getParentComponent())
            parent->removeChildComponent(c);
        // Destroys the component, so c must not be used after this line. The lookup was cleared
        // above, and a notice arriving during the destructor can't find a dying component.
        std::erase_if(box_components_, [c](const auto &p) { return p.get() == c; });
    }
    requestUpdateBounds();
}

void PatcherComponent::boxnotify_redraw(object *box) {
    BoxComponent *c = boxComponentFromBox(box);
    if (!c)
        return;
    t_jboxdrawparams dp{};
    jbox_getdrawparams(reinterpret_cast<jbox *>(box), nullptr, &dp);
    c->repaintCanvasInset(dp.d_bordersize);
}

void PatcherComponent::boxnotify_redrawcontents(object *box) { boxnotify_redraw(box); }

void PatcherComponent::boxnotify_color(object *box) { repaint_shown(boxComponentFromBox(box)); }

void PatcherComponent::boxnotify_textmargins(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box))
        c->notify_textmargins();
}

void PatcherComponent::boxnotify_grabfocus(object *box) {
    BoxComponent *c = boxComponentFromBox(box);
    if (!c)
        return;
    // Focus goes to the component inside the box when there is one. The test counts focus held by
    // a child too, so a text editor already in use deeper down doesn't lose it.
    juce::Component *target = c->getContainedComponent() ? c->getContainedComponent() : c;
    if (!target->hasKeyboardFocus(true))
        target->grabKeyboardFocus();
}

void PatcherComponent::boxnotify_outline(object *box) {
    if (boxComponentFromBox(box))
        jbox_redraw(reinterpret_cast<jbox *>(box));
}

void PatcherComponent::boxnotify_inletoutlet(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box))
        c->invalidateFrame();
}

void PatcherComponent::boxnotify_presentation_rect(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box))
        c->notify_presentation_rect();
    requestUpdateBounds();
}

void PatcherComponent::boxnotify_presentation(object *box) {
    BoxComponent *c = boxComponentFromBox(box);
    if (!c)
        return;
    c->notify_presentation();
    // The presentation change may have hidden the box, and a hidden box must not stay selected, or
    // later edits would reach something the user can't see.
    if (!c->isVisible())
        box_selection_->deselect(c);
}

void PatcherComponent::boxnotify_opaque(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box))
        c->setOpaque(object_attr_getlong(box, gensym("opaque")) != 0);
}

void PatcherComponent::boxnotify_useimagebuffer(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box))
        c->setBufferedToImage(object_attr_getlong(box, gensym("useimagebuffer")) != 0);
}

void PatcherComponent::boxnotify_annotation(object *box) {
    if (BoxComponent *c = boxComponentFromBox(box)) {
        c->invalidateFrame();
        repaint_shown(c);
    }
}

// Writes one notice method per name, each passing the change to the component's method of the same
// suffix. A new name needs a matching notify_ method on BoxComponent.
#define FORWARD(name)                                                                          \
    void PatcherComponent::boxnotify_##name(object *box) {                                     \
        if (BoxComponent *c = boxComponentFromBox(box))                                         \
            c->notify_##name();                                                                \
    }
FORWARD(textchanged)
FORWARD(textcolor)
FORWARD(readonly)
FORWARD(wordwrap)
FORWARD(useellipsis)
FORWARD(autoscroll)
FORWARD(wantsreturn)
FORWARD(wantstab)
FORWARD(editonclick)
#undef FORWARD

// ---- lines ----

PatchlineComponent *PatcherComponent::lineComponentFromLine(object *line) const {
    // Null for a null line, for a line not in the table, and when the table itself doesn't exist,
    // so the notices need just one test.
    void *found = nullptr;
    if (!line_table_ || !line || hashtab_lookup(line_table_, line, &found) != QERR_NONE)
        return nullptr;
    return static_cast<PatchlineComponent *>(found);
}

void PatcherComponent::linenotify_newobject(object *line) {
    if (line && !lineComponentFromLine(line)) {
        auto made = std::make_unique<PatchlineComponent>(this, line);
        PatchlineComponent *c = made.get();
        hashtab_storeflags(line_table_, line, c, HASHTAB_DATA);
        line_components_.push_back(std::move(made));
        // Added without being made visible; linenotify_hidden, next, works out the bounds and then
        // decides whether it shows.
        line_layer_->addChildComponent(c);
        linenotify_hidden(line);
    }
    requestUpdateBounds();
}

void PatcherComponent::linenotify_hidden(object *line) {
    if (PatchlineComponent *c = lineComponentFromLine(line)) {
        // Lines don't show in presentation. Unlocked, even a line marked hidden is shown so that
        // it can be edited; locked, the mark counts. Bounds are refreshed just before a hidden
        // line appears.
        const bool shown = !getPresentation() && (!getLocked() || !jpatchline_get_hidden(line));
        if (shown && !c->isVisible())
            c->updateComponentBounds();
        c->setVisible(shown);
    }
    requestUpdateBounds();
}

void PatcherComponent::linenotify_free(object *line) {
    // Done before the lookup, so an unfinished line leaves the pending list even if it has no
    // component.
    std::erase(pending_lines_, line);
    if (PatchlineComponent *c = lineComponentFromLine(line)) {
        if (mouse_near_.getComponent() == c)
            updateMouseNearParameters(0, nullptr, 0);
        // Listeners hear of it while the component is still in its layer, its selection and the
        // table, so they can still query it.
        callListeners([this, c](PatcherComponentListener &l) { l.freeingLine(this, c); });
        fadeAndHide(c, c->hasBeenPainted());
        line_layer_->removeChildComponent(c);
        line_selection_->deselect(c);
        hashtab_chuckkey(line_table_, line);
        // The result is dereferenced unchecked, relying on linenotify_newobject having put each
        // line in the table and the vector together. Keep the two in step.
        auto owned = std::find_if(line_components_.begin(), line_components_.end(),
                                  [c](const auto &p) { return p.get() == c; });
        // Held in a local so that the destructor runs at the end of the block, once the vector,
        // table and selection have all let go of the component.
        std::unique_ptr<PatchlineComponent> going = std::move(*owned);
        line_components_.erase(owned);
        for (object *end : {jpatchline_get_box1(line), jpatchline_get_box2(line)})
            repaint_shown(boxComponentFromBox(end));
    }
    requestUpdateBounds();
}

void PatcherComponent::linenotify_linechanged(object *line) {
    if (PatchlineComponent *c = lineComponentFromLine(line))
        c->notify_linechanged();
    requestUpdateBounds();
}

void PatcherComponent::linenotify_color(object *line) { repaint_shown(lineComponentFromLine(line)); }

void PatcherComponent::linenotify_addwiretap(object *line) {
    if (PatchlineComponent *c = lineComponentFromLine(line))
        c->updateBadge();
}

void PatcherComponent::linenotify_removewiretap(object *line) { linenotify_addwiretap(line); }

void PatcherComponent::linenotify_pulsate(object *line) {
    if (PatchlineComponent *c = lineComponentFromLine(line))
        c->updatePulsation();
}

void PatcherComponent::linenotify_watchpoint_gotmessage(object *line) {
    PatchlineComponent *c = lineComponentFromLine(line);
    // A line without a component still reaches the listeners, which therefore may be given a null
    // component.
    if (c)
        c->watchpointGotMessage();
    callListeners([this, c](PatcherComponentListener &l) { l.lineWatchpointGotMessage(this, c); });
}

// Tests the table and the selection first, so a component that dies after either has gone can
// still call this.
void PatcherComponent::notifyPatchlineComponentIsAboutToDie(PatchlineComponent *c, object *line) {
    if (line_table_ && line)
        hashtab_chuckkey(line_table_, line);
    if (line_selection_)
        line_selection_->forget(c);
}

// ---- the view ----

void PatcherComponent::patcherviewnotify_presentation() { updateVisibilityOfContent(true); }

void PatcherComponent::patcherviewnotify_activate(bool active) {
    if (!active && !pending_lines_.empty())
        abandonPendingLine(true);
    repaint_shown(this);
}

void PatcherComponent::patcherviewnotify_mappingenabled(bool enabled, symbol *kind, jrgb *colour) {
    juce::Component *overlay = getMappingOverlayComponent();
    if (auto enable = qor::view_hooks().mapping_overlay_enable; enable && overlay)
        enable(overlay, enabled, kind, colour);
    if (!enabled) {
        learning_focus_ = nullptr;
    } else {
        // The box being worked on is the one a control is learnt for.
        deselectAll(LineSelection);
        // Reads the selection before it is cleared below, and stops at the first selected box that
        // is a parameter. With no hook installed, no box qualifies and the learning focus stays as
        // it was.
        auto isparameter = qor::view_hooks().parameter_objectisparameter;
        for (object *box : getSelectedBoxes())
            if (isparameter && isparameter(patcher_, box)) {
                if (BoxComponent *c = boxComponentFromBox(box))
                    setLearningFocusBox(c, false);
                break;
            }
        deselectAll(BoxSelection);
        setGroupIndividualSelection(nullptr);
    }
    repaint_shown(overlay);
}

void PatcherComponent::fillFromPatcher() {
    if (!patcher_)
        return;
    // Starts at the oldest box and walks towards the newest. Each box's reference has no component
    // yet at that point, so each new component goes to the front and the stack comes out in
    // drawing order.
    for (object *box = jpatcher_get_lastobject(patcher_); box; box = jbox_get_prevobject(box))
        boxnotify_newobject(box);
    for (object *line = jpatcher_get_firstline(patcher_); line; line = jpatchline_get_nextline(line))
        linenotify_newobject(line);
    jboxgroup_attach_patcherview(view_);
}

// ---- listeners and pointer state ----

void PatcherComponent::addListener(std::unique_ptr<PatcherComponentListener> listener) {
    // The canvas takes ownership of the listener; a null one is dropped, so the list can be walked
    // without tests.
    if (listener)
        listeners_.push_back(std::move(listener));
}

