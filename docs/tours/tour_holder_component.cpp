/*
** docs/tours/tour_holder_component.cpp
** The tour overlay's placing in the tour window's frame, its painting with
** holes, its presses and its slides.
*/
#include "docs/tours/tour_holder_component.h"

#include "docs/tours/tour_guide.h"
#include "graphics/color/color_convert.h"
#include "patcherview/canvas/patcher_component.h"
#include "runtime/startup/qor_application.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/toolbar_control_component.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"

#include <cmath>

namespace {

symbol *sym(const char *name) { return gensym(name); }

constexpr int kSlideMs = 600;

// The smallest rectangle of whole pixels that holds r.
juce::Rectangle<int> whole_pixels(const qrect &r) {
    // Width and height come from the rounded edges, not from rounding the size itself. With x 10.9
    // and width 1.2 the far edge is 12.1, so the result runs from 10 to 13, three pixels wide;
    // rounding the width up alone would give two and miss the last one.
    const int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
    const int x1 = int(std::ceil(r.x + r.width)), y1 = int(std::ceil(r.y + r.height));
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

// The guide is looked up in the obex of the stop view's patcher and stays null when none is stored
// there. Without a guide the overlay paints nothing, ignores presses, and shows or hides at once
// instead of sliding, until setGuide supplies one.
TourHolderComponent::TourHolderComponent(object *stopview) : stopView_(stopview) {
    setInterceptsMouseClicks(true, true);
    auto *component = static_cast<PatcherComponent *>(object_method(stopview, sym("patchercomponent")));
    object *patcher = static_cast<object *>(object_attr_getobj(stopview, sym("patcher")));
    void *guide = nullptr;
    if (patcher && object_obex_lookup(patcher, sym("__tourguide__"), &guide) == QERR_NONE)
        guide_ = static_cast<_tourguide *>(guide);
    setPatcherComponent(component);
}

TourHolderComponent::~TourHolderComponent() {
    // A SafePointer reads null once its component is deleted, so only surviving components are
    // asked to drop this listener. Left registered, they would call a destroyed object on their
    // next move.
    for (auto *slot : {&watched_, &watchedDrawer_})
        if (auto *watched = slot->getComponent())
            watched->removeComponentListener(this);
    // False leaves the overlay where it is rather than jumping it to the end of its slide.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    if (patcherComponent_)
        removeChildComponent(patcherComponent_);
}

// The old component is only detached, not deleted, so its lifetime is managed elsewhere. Null
// leaves the overlay without a child, and resized and takePatcherRect then do nothing.
void TourHolderComponent::setPatcherComponent(PatcherComponent *component) {
    if (patcherComponent_)
        removeChildComponent(patcherComponent_);
    patcherComponent_ = component;
    if (component)
        addAndMakeVisible(component);
}

// In the frame's own coordinates: a frame 1000 wide with a drawer taking 250 gives a width of 750.
// The result is empty when there is no owner view or it supplies no frame.
juce::Rectangle<int> TourHolderComponent::ownerBounds() const {
    juce::Component *frame = nullptr;
    if (ownerView_)
        object_method(ownerView_, sym("getframecomponent"), &frame);
    if (!frame)
        return {};
    auto bounds = frame->getLocalBounds();
    // The drawer stays uncovered.
    if (auto *patcherframe = dynamic_cast<PatcherFrameComponent *>(frame))
        bounds.setWidth(bounds.getWidth() - patcherframe->getDrawerWidth());
    return bounds;
}

void TourHolderComponent::takePatcherRect() {
    if (auto *c = patcherComponent_)
        patcherRect_ = c->getBounds();
}

// Joins the overlay to the owner's frame, sizes it, centres the stop, notes the stop's place and
// only then starts the slide. A null view is ignored and the former owner stays.
void TourHolderComponent::setOwnerView(object *view) {
    if (!view)
        return;
    ownerView_ = view;
    juce::Component *frame = nullptr;
    object_method(view, sym("getframecomponent"), &frame);
    if (!frame)
        return;
    frame->addChildComponent(this);
    toFront(false);
    if (auto *patcherframe = dynamic_cast<PatcherFrameComponent *>(frame))
        watch(patcherframe->getComponentForPatcher(), watched_);
    setBounds(ownerBounds());
    // setBounds calls resized only when the size changes, so this call centres the stop even if
    // the bounds were already right.
    resized();
    object_attr_setchar(stopView_, sym("visible"), 1);
    // Must come before animateVisible, which may shrink the overlay to a strip one pixel wide and
    // so move the centred stop.
    takePatcherRect();
    animateVisible();
}

// A slot holds one registration at a time: a new component replaces the old one, the same one
// returns early, and null leaves the old one watched. That makes it fit to call on every refit.
void TourHolderComponent::watch(juce::Component *c, juce::Component::SafePointer<juce::Component> &slot) {
    if (!c || slot.getComponent() == c)
        return;
    if (auto *old = slot.getComponent())
        old->removeComponentListener(this);
    slot = c;
    c->addComponentListener(this);
}

void TourHolderComponent::refit() {
    if (auto *patcherframe = dynamic_cast<PatcherFrameComponent *>(getParentComponent()))
        watch(patcherframe->getDrawer(), watchedDrawer_);
    updateOwnerRect();
}

void TourHolderComponent::updateOwnerRect() {
    if (!ownerView_)
        return;
    setBounds(ownerBounds());
    // setBounds does nothing when the bounds are unchanged, so the repaint is asked for separately
    // to redraw the holes.
    repaint();
}

void TourHolderComponent::resized() {
    auto *c = patcherComponent_;
    if (!c)
        return;
    // Centred on the overlay's place in the frame, so the stop moves with
    // a slide.
    const auto b = getBounds();
    // In local terms this is half the overlay's size: x 100 and width 400 give 300 in the frame,
    // then 200 after subtracting the position. At the start of a slide the width is 1, so the
    // centre is 0.
    const juce::Point<int> centre(b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2);
    c->setCentrePosition(centre - b.getPosition());
}

void TourHolderComponent::paint(juce::Graphics &g) {
    if (!guide_)
        return;
    // The holes must leave the clip region before the fill, since the fill covers whatever
    // remains. With no list the whole overlay is coloured.
    if (linklist *rects = guide_->maskrects) {
        const qlong n = linklist_getsize(rects);
        for (qlong i = 0; i < n; ++i)
            if (auto *r = static_cast<qrect *>(linklist_getindex(rects, i)))
                g.excludeClipRegion(whole_pixels(*r));
    }
    g.setColour(juce_color_from_jrgba(&guide_->overlaycolor));
    g.fillAll();
}

bool TourHolderComponent::isToolbarControl(juce::Component *component) {
    if (dynamic_cast<ToolbarControlComponent *>(component))
        return true;
    auto *item = dynamic_cast<PatcherToolbarItemComponent *>(component);
    return item && item->getToolbarItem() && item->getToolbarItem()->ti_menu;
}

// The two lists are read with one index, so rectangle i must belong to box i. The loop does not
// stop at the first hit: where holes overlap, each one holding the point is served, and captured_
// keeps the last control found.
void TourHolderComponent::mouseDown(const juce::MouseEvent &e) {
    if (!guide_ || !guide_->maskrects || !guide_->maskboxes)
        return;
    const juce::Point<int> at = e.getPosition();
    const qlong n = linklist_getsize(guide_->maskrects);
    for (qlong i = 0; i < n; ++i) {
        auto *r = static_cast<qrect *>(linklist_getindex(guide_->maskrects, i));
        auto *box = static_cast<object *>(linklist_getindex(guide_->maskboxes, i));
        if (!r || !box)
            continue;
        // Half-open: the right and bottom edges lie outside.
        if (at.x < r->x || at.x >= r->x + r->width || at.y < r->y || at.y >= r->y + r->height)
            continue;
        object *mask = jbox_get_object(box);
        // A mask with a command first offers the press to a toolbar control under the pointer. If
        // one takes it the mask hears nothing; otherwise the press falls through to the mask's own
        // message.
        if (object_attr_getsym(mask, sym("command"))) {
            juce::Component *control = qor::QorApplication::findAcceptableComponentAt(
                e.getScreenPosition(), [](juce::Component *c) { return isToolbarControl(c); });
            if (control) {
                captured_ = control;
                // The event is restated in the control's coordinates, as mouseDrag and mouseUp
                // also do, because the control expects positions relative to itself.
                control->mouseDown(e.getEventRelativeTo(control));
                continue;
            }
        }
        double point[2] = {double(at.x), double(at.y)};
        object_method(mask, sym("toolbarmousedown"), stopView_, point, reinterpret_cast<void *>(qlong(0)));
    }
}

void TourHolderComponent::mouseDrag(const juce::MouseEvent &e) {
    if (captured_)
        captured_->mouseDrag(e.getEventRelativeTo(captured_.getComponent()));
}

void TourHolderComponent::mouseUp(const juce::MouseEvent &e) {
    if (captured_)
        captured_->mouseUp(e.getEventRelativeTo(captured_.getComponent()));
    captured_ = nullptr;
}

void TourHolderComponent::animateVisible() {
    const auto end = getBounds();
    if (!guide_ || guide_->direction == 0) {
        setVisible(true);
        return;
    }
    // A negative direction starts at the right edge, others at the left. For bounds from 0 to 800
    // the strip begins at 799 and grows leftwards, or at 0 and grows rightwards.
    const int x = guide_->direction < 0 ? end.getRight() - 1 : end.getX();
    setBounds(x, end.getY(), 1, end.getHeight());
    setVisible(true);
    // No proxy is used, so the overlay itself changes size and resized recentres the stop at each
    // step. The speeds 3.0 and 0.0 start the slide fast and ease it to a stop.
    juce::Desktop::getInstance().getAnimator().animateComponent(this, end, 1.0f, kSlideMs, false, 3.0, 0.0);
}

void TourHolderComponent::animateInvisible() {
    const auto b = getBounds();
    // The opposite edge from animateVisible: a positive direction shrinks towards the right, where
    // the arriving slide grew from the left.
    const int x = guide_ && guide_->direction > 0 ? b.getRight() - 1 : b.getX();
    // True slides a snapshot in place of the overlay, which need not repaint while it shrinks.
    juce::Desktop::getInstance().getAnimator().animateComponent(this, {x, b.getY(), 1, b.getHeight()}, 1.0f,
                                                                kSlideMs, true, 3.0, 0.0);
}

void TourHolderComponent::invis() {
    object_attr_setchar(stopView_, sym("visible"), 0);
    // While the guide is being freed the overlay hides at once, with no slide left to run during
    // the teardown.
    if (!guide_ || guide_->freeing)
        setVisible(false);
    else
        animateInvisible();
}
