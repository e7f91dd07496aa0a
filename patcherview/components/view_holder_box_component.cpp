/*
** patcherview/components/view_holder_box_component.cpp
** The view holder: a box component that leaves painting and clicks to the
** patcher view it contains.
*/
#include "patcherview/components/view_holder_box_component.h"

#include "graphics/input/modifier_keys.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcherview/boxviews/jboxview.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/text/textfield_component.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

namespace {

// Command and Shift, as the box-view drag asks for them.
bool drag_scroll_keys() {
    // Both low bits must be set: one key alone gives 1 or 2 and fails, while other modifiers held
    // as well are masked away and do no harm.
    const qlong m = qor_modifiers_from_juce_modifier_keys(
        juce::ModifierKeys::currentModifiers, 0);
    return (m & 3) == 3;
}

// Reads one flag of the box's view record through a member pointer. A null box or a missing record
// reads as 0, so callers treat every flag as off without checking first.
char record_byte(object *box, char qor::jboxview::*field) {
    const qor::jboxview *x = box ? jbox_get_jboxview(box) : nullptr;
    return x ? x->*field : 0;
}

} // namespace

ViewHolderBoxComponent::ViewHolderBoxComponent(PatcherComponent *canvas, object *box)
    : BoxComponent(canvas, box) {
    // Read-only for users: the box grows both ways while it holds a view.
    if (box)
        reinterpret_cast<jbox *>(box)->b_growboth = 1;
    // The holder wants no clicks for itself but lets its children have them; hitTest() adds the
    // exceptions of a locked view.
    setInterceptsMouseClicks(false, true);
    if (TextfieldComponent *t = getTextfieldComponent())
        t->setVisible(false);
}

// The contained component is detached here, while this class's override is still in force: a
// virtual call made from a base destructor would no longer reach it.
ViewHolderBoxComponent::~ViewHolderBoxComponent() { forgetContainedComponent(); }

void ViewHolderBoxComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}

void ViewHolderBoxComponent::paintOverChildren(juce::Graphics &g,
                                               const juce::AffineTransform &transform) {
    // A box with both viewvisibility and border set gets a black frame, locked or not. Without
    // both, an unlocked view still outlines it in light blue, and a locked one draws nothing. The
    // frame is inset by the margin on each side: a width of 100 with a margin of 4 gives 92 pixels
    // starting at 4.
    if (getCanvas() && outerView() && getBox()) {
        const int m = getMarginForScreen();
        const bool framed = record_byte(getBox(), &qor::jboxview::viewvisibility) &&
                            record_byte(getBox(), &qor::jboxview::border);
        if (framed || !viewLocked()) {
            g.setColour(framed ? juce::Colours::black : juce::Colours::lightblue);
            g.drawRect(m, m, getWidth() - 2 * m, getHeight() - 2 * m, 1);
        }
    }
    BoxComponent::paintOverChildren(g, transform);
}

object *ViewHolderBoxComponent::outerView() const {
    return getCanvas() ? getCanvas()->getPatcherView() : nullptr;
}

bool ViewHolderBoxComponent::viewLocked() const {
    object *view = outerView();
    return view && patcherview_get_locked(view);
}

bool ViewHolderBoxComponent::lockedDragScroll() const {
    return record_byte(getBox(), &qor::jboxview::lockeddragscroll) != 0;
}

bool ViewHolderBoxComponent::innerPatcherEmptyAt(int x, int y) const {
    object *contained = jboxview_find_containedview(getBox(), outerView());
    auto *inner =
        contained ? static_cast<PatcherComponent *>(object_method(contained, gensym("patchercomponent")))
                  : nullptr;
    object *patcher = contained ? patcherview_get_patcher(contained) : nullptr;
    // Without an inner component or patcher the answer is "not empty", so the click is not passed
    // through.
    if (!inner || !patcher)
        return false;
    // Two steps are needed because the two canvases have their own zoom and origin: first into the
    // inner component's pixels, then into the inner patcher's canvas coordinates, which the hit
    // test takes.
    const juce::Point<int> p = inner->getLocalPoint(this, juce::Point<int>(x, y));
    double cx = 0, cy = 0;
    inner->componentPositionToCanvas(inner, p.x, p.y, cx, cy);
    qlong part = 0, extra = 0;
    object *hit = nullptr;
    return jpatcher_hittest(patcher, contained, &part, &hit, &extra, cx, cy) == 0 && part == 0;
}

bool ViewHolderBoxComponent::hitTest(int x, int y) {
    if (viewLocked()) {
        // Drag scrolling is tested before click-through, so with both keys held the box takes the
        // mouse even over an empty part of the inner patcher.
        if (drag_scroll_keys() && lockedDragScroll())
            return true;
        if (record_byte(getBox(), &qor::jboxview::clickthrough) && getNumChildComponents() > 0 &&
            innerPatcherEmptyAt(x, y))
            return false;
    }
    return BoxComponent::hitTest(x, y);
}

bool ViewHolderBoxComponent::doesDisplayPatcherView() { return true; }

void ViewHolderBoxComponent::forgetContainedComponent() {
    if (juce::Component *c = getContainedComponent())
        removeChildComponent(c);
    setContainedComponent(nullptr);
}
