/*
** patcherview/components/box_group_component.cpp
** A box group's outline in a view, and the group hooks that make, show,
** select, fade and delete outlines as the group hears of its boxes and
** views.
*/
#include "patcherview/components/box_group_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_layer_component.h"

#include "boxes/groups/jboxgroup.h"
#include "graphics/color/color_convert.h"
#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <map>

namespace {

// Every outline by its group; an outline leaves when it is deleted.
std::map<t_jboxgroup *, std::vector<BoxGroupComponent *>> &outlines() {
    // Built on first use, so nothing depends on the order in which static objects start up. The
    // vectors hold plain pointers: an outline's constructor adds it and its destructor erases it.
    static std::map<t_jboxgroup *, std::vector<BoxGroupComponent *>> all;
    return all;
}

PatcherComponent *canvas_of(object *view) {
    return view ? static_cast<PatcherComponent *>(object_method(view, gensym("patchercomponent")))
                : nullptr;
}

BoxGroupComponent *outline_in(t_jboxgroup *group, object *view) {
    PatcherComponent *canvas = canvas_of(view);
    // Without this return, a null canvas would match an outline whose own canvas has already gone,
    // since that one reports null too.
    if (!canvas)
        return nullptr;
    for (BoxGroupComponent *c : qor::boxgroup_components(group))
        if (c->getPatcherComponent() == canvas)
            return c;
    return nullptr;
}

std::vector<atom> boxes_of(t_jboxgroup *group) {
    std::vector<atom> out(size_t(qor::jboxgroup_count(group)));
    for (size_t i = 0; i < out.size(); i++)
        atom_setobj(&out[i], qor::jboxgroup_box(group, qlong(i)));
    return out;
}

void move_to(juce::Component *c, juce::Component *layer) {
    if (!layer)
        return;
    // Moves the component only when the layer changes, so visibility is left alone when it is
    // already there; show therefore sets it itself.
    if (c->getParentComponent() != layer)
        layer->addAndMakeVisible(c);
}

// Updates the view's outline, or makes one when the boxes span a real area. If the span fails or
// is empty, nothing is made and an outline that exists keeps its old boxes. In a locked view the
// outline is still updated or made, but not placed.
void show(t_jboxgroup *group, object *view) {
    std::vector<atom> boxes = boxes_of(group);
    qrect span = {0, 0, 0, 0};
    BoxGroupComponent *c = outline_in(group, view);
    object *patcher = patcherview_get_patcher(view);
    if (!boxes.empty() &&
        jpatcher_boxspan(patcher, view, qlong(boxes.size()), boxes.data(), &span) == 0 &&
        span.width > 0 && span.height > 0) {
        if (c)
            c->updateBoxes(long(boxes.size()), boxes.data());
        else if (PatcherComponent *canvas = canvas_of(view))
            c = new BoxGroupComponent(canvas, group, long(boxes.size()), boxes.data());
    }
    if (!c || patcherview_get_locked(view))
        return;
    if (!c->isSelected())
        move_to(c, c->getPatcherComponent()->getHideWhenDraggingLayer());
    c->setBounds(c->getComponentBounds());
    // A finished fade leaves the component hidden with alpha 0, so both are restored here.
    c->setAlpha(1.0f);
    c->setVisible(true);
}

void setselected(t_jboxgroup *group, object *view, bool selected) {
    if (BoxGroupComponent *c = outline_in(group, view))
        c->setSelected(selected);
}

void fade(t_jboxgroup *group, object *view) {
    if (BoxGroupComponent *c = outline_in(group, view))
        c->fade();
}

void repaint(t_jboxgroup *group) {
    for (BoxGroupComponent *c : qor::boxgroup_components(group))
        c->repaint();
}

void remove(t_jboxgroup *group, object *view) {
    // The loop runs over a copy of the list, because each delete erases its outline from the
    // registered one. A null view removes the group's outlines in every view.
    for (BoxGroupComponent *c : qor::boxgroup_components(group))
        if (!view || c->getPatcherComponent() == canvas_of(view))
            delete c;
}

} // namespace

// The base is told not to attach, so show does the placing. An empty list would make the base take
// the canvas's selected boxes instead; show checks for that first.
BoxGroupComponent::BoxGroupComponent(PatcherComponent *canvas, t_jboxgroup *group, long count,
                                     atom *boxes)
    : BoxScalingComponent(canvas, Scale, count, boxes, false), canvas_ref_(canvas), group_(group) {
    setOwnColour(juce::Colours::transparentBlack);
    setWantsRectangles(false);
    // With moving off, the inside of the frame fails the hit test and presses there go to what
    // lies beneath.
    setAllowMoveSizingMode(false);
    outlines()[group].push_back(this);
    canvas->updateSelectedBoxesForView();
}

BoxGroupComponent::~BoxGroupComponent() {
    auto it = outlines().find(group_);
    if (it != outlines().end()) {
        std::erase(it->second, this);
        // Dropping the empty entry keeps no key for a group that has no outlines left.
        if (it->second.empty())
            outlines().erase(it);
    }
    // The canvas may be destroyed first; the safe pointer is then null and the update is skipped.
    if (PatcherComponent *canvas = canvas_ref_.getComponent())
        canvas->updateSelectedBoxesForView();
    canvas_ref_ = nullptr;
}

PatcherComponent *BoxGroupComponent::getPatcherComponent() const {
    return canvas_ref_.getComponent();
}

void BoxGroupComponent::setSelected(bool selected) {
    selected_ = selected ? 1 : 0;
    PatcherComponent *canvas = canvas_ref_.getComponent();
    if (!canvas)
        return;
    if (selected) {
        setWantsRectangles(canvas->getGroupIndividualSelection() == nullptr);
        move_to(this, canvas->getHideWhenDraggingLayer());
    } else {
        setWantsRectangles(false);
        move_to(this, canvas->getToolsLayer());
    }
    setBounds(getComponentBounds());
    repaint();
}

void BoxGroupComponent::fade() {
    // The animator fades a snapshot of the component, so taking the real one out of its parent
    // straight away does not cut the fade short. The outline is not deleted and show can place it
    // again.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this,
                                                           int(PatcherComponent::s_boxfadetime));
    if (juce::Component *parent = getParentComponent())
        parent->removeChildComponent(this);
}

void BoxGroupComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    jrgba bg = {1, 1, 1, 1};
    if (PatcherComponent *canvas = canvas_ref_.getComponent())
        jpatcher_get_editing_bgcolor(canvas->getPatcher(), &bg);
    // Worked out at each paint, so the outline follows a changed background; a selected group is
    // drawn at three times the opacity of an unselected one.
    setOwnColour(juce_color_from_jrgba(&bg).contrasting(0.75f).withAlpha(selected_ ? 0.75f
                                                                                     : 0.25f));
    BoxScalingComponent::paint(g, t);
}

namespace qor {

std::vector<BoxGroupComponent *> boxgroup_components(t_jboxgroup *group) {
    // Looks up with find, since indexing the map would add an empty entry for a group without
    // outlines.
    auto it = outlines().find(group);
    return it == outlines().end() ? std::vector<BoxGroupComponent *>{} : it->second;
}

void boxgroup_install_hooks() {
    BoxGroupsHooks &h = boxgroups_hooks();
    h.show = show;
    h.setselected = setselected;
    h.fade = fade;
    h.repaint = repaint;
    h.remove = remove;
}

} // namespace qor
