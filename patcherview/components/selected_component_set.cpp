/*
** patcherview/components/selected_component_set.cpp
** A canvas's selection of box or patch-line components.
*/
#include "patcherview/components/selected_component_set.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/sizing_mode.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <utility>
#include <vector>

// Tracks a canvas's selected components and passes each change on. The callbacks itemSelected and
// itemDeselected update members_ and the component's own mark, then notifySelectionChanged informs
// the patcher view, rebuilds the box's sizing handles and tells the canvas. While refusing_ names
// a component, its removal goes through without those steps. After a change of lock or
// presentation mode, updateSelectionForView drops what may no longer be selected.
SelectedComponentSet::SelectedComponentSet(PatcherComponent *canvas) : canvas_(canvas) {}

SelectedComponentSet::~SelectedComponentSet() = default;

void SelectedComponentSet::itemSelected(SelectableComponent *c) {
    if (!c->canSelect()) {
        // The component is already in the selection when this callback runs, so it has to be taken
        // out again. refusing_ keeps that removal silent, as its selection was never announced.
        refusing_ = c;
        deselect(c);
        refusing_ = nullptr;
        return;
    }
    members_.insert(c);
    c->getProperties().set(PatcherComponent::PROP_SELECTED, 1);
    c->selectionStatusChanged(true);
    c->repaint();
    notifySelectionChanged(c);
}

void SelectedComponentSet::itemDeselected(SelectableComponent *c) {
    members_.erase(c);
    if (c == refusing_)
        return;
    c->getProperties().set(PatcherComponent::PROP_SELECTED, 0);
    c->selectionStatusChanged(false);
    c->repaint();
    notifySelectionChanged(c);
}

// Removes a component without touching its properties, repainting it or rebuilding handles. The
// view is still told, because its list of selected objects has changed.
void SelectedComponentSet::forget(SelectableComponent *c) {
    if (!contains(c))
        return;
    const bool box = dynamic_cast<BoxComponent *>(c) != nullptr;
    refusing_ = c;
    deselect(c);
    refusing_ = nullptr;
    if (object *view = canvas_->getPatcherView())
        object_notify(view, gensym("attr_modified"),
                      object_attr_get(view, gensym(box ? "selectedboxes" : "selectedlines")));
}

void SelectedComponentSet::notifySelectionChanged(SelectableComponent *c) {
    symbol *type = c->getType();
    // gensym gives one symbol per name, so comparing pointers is enough.
    const bool box = type == gensym("box");
    // A selected or deselected line is raised above its siblings without taking focus; boxes keep
    // their stacking order.
    if (!box)
        c->toFront(false);
    if (object *view = canvas_->getPatcherView())
        object_notify(view, gensym("attr_modified"),
                      object_attr_get(view, gensym(box ? "selectedboxes" : "selectedlines")));
    updateComponent(c);
    canvas_->notifySelectionChanged(type);
}

void SelectedComponentSet::updateSelectionForView() {
    if (canvas_->getLocked()) {
        deselectAll();
        return;
    }
    // Presentation keeps only boxes that are part of it, so every line goes too. The loop counts
    // down because deselect shortens the list being walked.
    if (canvas_->getPresentation())
        for (int i = getNumSelected(); --i >= 0;) {
            SelectableComponent *c = getSelectedItem(i);
            auto *box = dynamic_cast<BoxComponent *>(c);
            if (!box || !box->getBox() || !jbox_get_presentation(box->getBox()))
                deselect(c);
        }
    // The set of handles depends on the presentation mode, so boxes that stay selected need theirs
    // rebuilt.
    for (int i = getNumSelected(); --i >= 0;)
        updateComponent(getSelectedItem(i));
}

// The earlier handles of the box go first, so that a display switch never
// leaves two sets of handles on one box.
void SelectedComponentSet::updateComponent(SelectableComponent *c) {
    auto *component = dynamic_cast<BoxComponent *>(c);
    object *box = component ? component->getBox() : nullptr;
    if (!box)
        return;
    canvas_->freeBoxSizingComponentsForBoxComponent(component);
    // The old handles are gone by now, so returning here leaves the box with none: when it was
    // deselected, during scaling, or when it is grouped and not the one singled out in its group.
    if (!contains(c) || canvas_->isScaleActive() || canvas_->isScaleSpaceActive() ||
        (canvas_->isBoxGrouped(box) && canvas_->getGroupIndividualSelection() != component))
        return;
    const bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
    auto make = [this,
                 component](std::initializer_list<std::pair<SizingMode, SizingMode>> handles) {
        for (const auto &[mode, position] : handles)
            canvas_->createBoxSizingComponent(component, mode, position);
    };
    // In presentation a box with neither flag gets left and right handles only; growboth alone
    // gives all eight, growy alone just the corners.
    if (canvas_->getPresentation()) {
        if (!growy)
            make({{SIZING_RIGHT, SIZING_RIGHT}, {SIZING_LEFT, SIZING_LEFT}});
        if (growboth)
            make({{SIZING_TOP, SIZING_TOP}, {SIZING_BOTTOM, SIZING_BOTTOM}});
    }
    // Each pair holds what a handle resizes, then where it sits. Corners resize both ways here,
    // while in the last branch a handle at the top left resizes only the left side.
    if (growy || growboth)
        make({{SIZING_TOPLEFT, SIZING_TOPLEFT},
              {SIZING_TOPRIGHT, SIZING_TOPRIGHT},
              {SIZING_BOTTOMRIGHT, SIZING_BOTTOMRIGHT},
              {SIZING_BOTTOMLEFT, SIZING_BOTTOMLEFT}});
    else if (!canvas_->getPresentation())
        make({{SIZING_LEFT, SIZING_TOPLEFT},
              {SIZING_RIGHT, SIZING_TOPRIGHT},
              {SIZING_RIGHT, SIZING_BOTTOMRIGHT},
              {SIZING_LEFT, SIZING_BOTTOMLEFT}});
}

// Returns 0, or -1 on failure. A zero count asks for a new array, which the caller then owns; a
// nonzero count is the capacity of the caller's array. With before 1, three selected and after 2,
// the count becomes 6 and the objects fill slots 1 to 3, with cleared atoms around them.
long SelectedComponentSet::getSelectedObjects(long *count, atom **atoms, long before, long after) {
    if (!count || !atoms || before < 0 || after < 0)
        return -1;
    const long n = before + getNumSelected() + after;
    if (*count != 0 && (*count < n || !*atoms))
        return -1;
    if (*count == 0) {
        *atoms = n ? static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom)) * n)) : nullptr;
        if (n && !*atoms)
            return -1;
    }
    *count = n;
    atom *out = *atoms;
    const atom cleared{};
    for (long i = 0; i < before; i++)
        *out++ = cleared;
    for (SelectableComponent *c : getItemArray())
        atom_setobj(out++, c->getObject());
    for (long i = 0; i < after; i++)
        *out++ = cleared;
    return 0;
}

void SelectedComponentSet::setSelectedComponents(const juce::Array<SelectableComponent *> &list) {
    // Sorted once and searched: a rubber band calls this on every move.
    std::vector<SelectableComponent *> wanted(list.begin(), list.end());
    std::sort(wanted.begin(), wanted.end());
    // Components to drop are gathered first, since deselect changes the array this loop walks.
    juce::Array<SelectableComponent *> going;
    for (SelectableComponent *c : getItemArray())
        if (!std::binary_search(wanted.begin(), wanted.end(), c))
            going.add(c);
    for (SelectableComponent *c : going)
        deselect(c);
    // Components that stay selected are skipped and get no new notices, and a duplicate in the
    // list is added once.
    for (SelectableComponent *c : list)
        if (!contains(c))
            addToSelection(c);
}
