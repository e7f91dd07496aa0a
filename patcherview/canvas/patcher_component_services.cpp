/*
** patcherview/canvas/patcher_component_services.cpp
** Small services the view asks of its canvas: the scroll offset, whether
** a box's parameter is mapped, the colours of the view's state, and the
** overlays it shows, flashes or removes. The overlays themselves draw
** nothing yet: reveal scrolls, the others answer null.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/overlays/palette_target_component.h"
#include "patcherview/overlays/patcher_component_disable_screen.h"
#include "patcherview/overlays/patchline_deleter_component.h"
#include "patcherview/overlays/tinge_component.h"
#include "patcherview/view/view_hooks.h"

#include "graphics/bubbles/bubble_colours.h"
#include "graphics/color/color_convert.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <algorithm>

void PatcherComponent::updateOffset(double x, double y) {
    viewport_->setConstrainViewPosition(false);
    const double zoom = getZoomFactor();
    atom span[4];
    atom_setfloat(span + 0, -x);
    atom_setfloat(span + 1, -y);
    atom_setfloat(span + 2, getWidth() / zoom);
    atom_setfloat(span + 3, getHeight() / zoom);
    object_attr_setvalueof(view_, gensym("minimumviewspan"), 4, span);
    doUpdateBounds();
    int px = 0, py = 0;
    canvasToComponentPosition(content_.get(), -x, -y, px, py);
    viewport_->setViewPosition(px, py);
}

bool PatcherComponent::isBoxMapped(BoxComponent *box, symbol *kind) {
    object *b = box ? box->getBox() : nullptr;
    auto name_of = qor::view_hooks().parameter_getparamname;
    auto mapped = qor::view_hooks().parameter_ismapped;
    if (!b || !name_of || !mapped)
        return false;
    symbol *name = name_of(patcher_, b);
    return name && mapped(patcher_, kind, name) != 0;
}

juce::Colour PatcherComponent::getCurrentBackgroundColour() {
    jrgba c{1, 1, 1, 1};
    const qerr err = getLocked() ? jpatcher_get_bgcolor(patcher_, &c)
                                 : jpatcher_get_editing_bgcolor(patcher_, &c);
    if (err != QERR_NONE)
        c = jrgba{1, 1, 1, 1};
    return juce_color_from_jrgba(&c);
}

// The bubbles below the canvas read the same theme colours.
juce::Colour PatcherComponent::getAssistanceBackgroundColor() {
    return qor::assistance_background_colour();
}

juce::Colour PatcherComponent::getAssistanceTextColor() { return qor::assistance_text_colour(); }

// ---- overlays ----

long PatcherComponent::reveal(qrect *area, bool scroll, bool animate) {
    if (scroll && area && viewport_->isHorizontalScrollBarShown() &&
        viewport_->isVerticalScrollBarShown())
        scrollViewportToShow(area, animate);
    return 0;
}

juce::Component *PatcherComponent::tinge(qrect *area, bool flash, bool scroll, bool animate,
                                         bool keep) {
    if (!area)
        return nullptr;
    reveal(area, scroll, animate);
    auto *t = new TingeComponent(this, *area, flash, !keep);
    tinges_.push_back(t);
    return t;
}

// A tinge not in the list is someone else's, or gone already.
void PatcherComponent::fadeTingeAndDelete(void *tinge, long time) {
    auto it = std::find(tinges_.begin(), tinges_.end(), static_cast<juce::Component *>(tinge));
    if (it == tinges_.end())
        return;
    juce::Component *c = *it;
    tinges_.erase(it);
    if (time < 0) {
        c->setAlpha(0.0f);
        c->repaint();
    }
    delete c;
}

void PatcherComponent::forgetTinge(juce::Component *tinge) { std::erase(tinges_, tinge); }

void PatcherComponent::showTarget(int x, int y) {
    hideTarget();
    target_ = new PaletteTargetComponent(this, x, y);
}

void PatcherComponent::hideTarget() {
    delete target_.getComponent();
    target_ = nullptr;
}

void PatcherComponent::setPatcherDisabled(bool disabled) {
    if (!disabled)
        disable_screen_.reset();
    else if (!disable_screen_)
        disable_screen_ = std::make_unique<PatcherComponentDisableScreen>(this);
}

// The deleter goes first: freeing the line frees its component, which
// the deleter points at.
void PatcherComponent::makeDeleterDisappear(void *deleter, PatchlineComponent *line) {
    object *l = line ? line->getPatchline() : nullptr;
    delete static_cast<PatchlineDeleterComponent *>(deleter);
    if (l)
        object_free(l);
}
