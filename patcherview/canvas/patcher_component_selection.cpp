/*
** patcherview/canvas/patcher_component_selection.cpp
** The canvas's two selections as the rest of the system sees them: object
** atoms in and out, the box-group rule, the counts and the summary the
** menu enablers read, the reaction to every change, and the sizing and
** patch-line handles the selections bring.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/canvas/selection_info.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/box_sizing_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_handle_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_object.h"

#include "boxes/groups/jboxgroup.h"
#include "boxes/lines/patchline_types.h"
#include "patcher/patchers/patcher_object.h"
#include "styles/colorpanel/colorpanel.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>

// ---- sizing and patch-line handles ----

BoxSizingComponent *PatcherComponent::createBoxSizingComponent(BoxComponent *box, SizingMode mode,
                                                               SizingMode position) {
    sizing_handles_.push_back(std::make_unique<BoxSizingComponent>(box, mode, position));
    return sizing_handles_.back().get();
}

void PatcherComponent::freeBoxSizingComponentsForBoxComponent(BoxComponent *box) {
    for (size_t i = sizing_handles_.size(); i-- > 0;)
        if (sizing_handles_[i]->getBoxComponent() == box)
            sizing_handles_.erase(sizing_handles_.begin() + long(i));
}

PatchlineHandleComponent *PatcherComponent::getActivePatchlineHandleComponent() const {
    return dynamic_cast<PatchlineHandleComponent *>(active_handle_.getComponent());
}

void PatcherComponent::setActivePatchlineHandleComponent(PatchlineHandleComponent *handle) {
    active_handle_ = handle;
}

// ---- selections as atoms ----

long PatcherComponent::getSelectedBoxes(long *count, atom **atoms, long before, long after) {
    if (reinterpret_cast<patcherview *>(view_)->v_ismappingenabled) {
        if (count)
            *count = 0;
        if (atoms)
            *atoms = nullptr;
        return -1;
    }
    return box_selection_->getSelectedObjects(count, atoms, before, after);
}

long PatcherComponent::getSelectedLines(long *count, atom **atoms) {
    return line_selection_->getSelectedObjects(count, atoms, 0, 0);
}

std::vector<object *> PatcherComponent::getSelectedBoxes() const {
    std::vector<object *> out;
    if (!box_selection_)
        return out;
    out.reserve(size_t(box_selection_->getNumSelected()));
    for (SelectableComponent *c : box_selection_->getItemArray())
        out.push_back(c->getObject());
    return out;
}

void PatcherComponent::setSelectedBoxes(long count, atom *atoms) {
    juce::Array<SelectableComponent *> list;
    const bool presentation = getPresentation();
    for (long i = 0; atoms && i < count; i++) {
        object *box = patcher_ ? jpatcher_boxfromatom(patcher_, atoms + i) : nullptr;
        BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
        if (c && (!presentation || jbox_get_presentation(box)))
            list.addIfNotAlreadyThere(c);
    }
    box_selection_->setSelectedComponents(list);
}

void PatcherComponent::setSelectedLines(long count, atom *atoms) {
    if (getPresentation())
        return;
    juce::Array<SelectableComponent *> list;
    for (long i = 0; atoms && i < count; i++)
        if (PatchlineComponent *c =
                lineComponentFromLine(static_cast<object *>(atom_getobj(atoms + i))))
            list.addIfNotAlreadyThere(c);
    line_selection_->setSelectedComponents(list);
}

void PatcherComponent::deselectAll(PatcherComponentSelection which) {
    if (which == BoxSelection) {
        box_selection_->deselectAll();
        group_individual_ = nullptr;
    } else if (which == LineSelection) {
        line_selection_->deselectAll();
    }
}

void PatcherComponent::updateSelectedBoxesForView() { box_selection_->updateSelectionForView(); }

// ---- box groups ----

// The group's boxes live in the patcher's group; the answer is a copy,
// valid until the next call (main thread only).
const std::vector<object *> *PatcherComponent::getBoxGroupOf(object *box) const {
    static std::vector<object *> found;
    found.clear();
    qlong count = 0;
    atom *boxes = nullptr;
    if (box && jboxgroup_boxes_forbox(box, &count, &boxes) == 0)
        for (qlong i = 0; i < count; i++)
            found.push_back(static_cast<object *>(atom_getobj(boxes + i)));
    if (boxes)
        sysmem_freeptr(boxes);
    return found.empty() ? nullptr : &found;
}

bool PatcherComponent::handleBoxGroup(BoxComponent *box, juce::Array<SelectableComponent *> *list) {
    const std::vector<object *> *found = box ? getBoxGroupOf(box->getBox()) : nullptr;
    if (!found)
        return false;
    const std::vector<object *> group = *found;
    object *single = group_individual_ ? group_individual_->getBox() : nullptr;
    std::vector<atom> atoms;
    if (single && std::find(group.begin(), group.end(), single) != group.end()) {
        group_individual_ = box;
        if (list)
            list->add(box);
        else
            atoms.resize(1), atom_setobj(&atoms[0], box->getBox());
    } else {
        group_individual_ = nullptr;
        for (object *member : group) {
            if (list) {
                if (BoxComponent *c = boxComponentFromBox(member))
                    list->add(c);
            } else {
                atoms.emplace_back();
                atom_setobj(&atoms.back(), member);
            }
        }
    }
    if (!list) {
        setSelectedBoxes(long(atoms.size()), atoms.data());
        // Members kept selected heard nothing: their handles follow the
        // member singled out now.
        for (object *member : group)
            if (BoxComponent *c = boxComponentFromBox(member))
                box_selection_->updateComponent(c);
    }
    return true;
}

// ---- selection services ----

void PatcherComponent::addBoxesToSelection(long count, atom *atoms) {
    const bool presentation = getPresentation();
    for (long i = 0; atoms && i < count; i++) {
        object *box = patcher_ ? jpatcher_boxfromatom(patcher_, atoms + i) : nullptr;
        BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
        if (c && (!presentation || jbox_get_presentation(box)))
            box_selection_->addToSelection(c);
    }
}

void PatcherComponent::addLinesToSelection(long count, atom *atoms) {
    for (long i = 0; atoms && i < count; i++) {
        object *o = patcher_ ? jpatcher_boxfromatom(patcher_, atoms + i) : nullptr;
        if (!o)
            o = static_cast<object *>(atom_getobj(atoms + i));
        if (PatchlineComponent *c = lineComponentFromLine(o))
            line_selection_->addToSelection(c);
    }
}

bool PatcherComponent::isBoxSelected(object *box) const {
    BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
    return c && box_selection_->contains(c);
}

long PatcherComponent::boxselectcount() const { return box_selection_->getNumSelected(); }

long PatcherComponent::lineselectcount() const { return line_selection_->getNumSelected(); }

namespace {

void count_line(object *line, _pvselinfo &info) {
    info.hiddenlines += jpatchline_get_hidden(line) != 0;
    info.cornerlines += jpatchline_get_nummidpoints(line) > 0;
    if (object *tap = jpatchline_get_wiretap(line)) {
        const qlong flags = wiretap_get_flags(tap);
        info.wiretaplines++;
        info.wiretapflag1 += (flags & 1) != 0;
        info.wiretapflag2 += (flags & 2) != 0;
        info.activewiretaps += flags != 0;
    }
    info.disabledlines += object_attr_getlong(line, gensym("disabled")) != 0;
    info.signallines += jpatchline_issignaltype(line) != 0;
}

bool user_can_set_ignoreclick(object *box) {
    object *attr = static_cast<object *>(object_attr_get(box, gensym("ignoreclick")));
    return attr && object_attr_getlong(attr, gensym("usercanset")) != 0;
}

void count_box(object *box, symbol *patcherclass, _pvselinfo &info) {
    jrgba colour;
    const bool ignores = jbox_get_ignoreclick(box) != 0;
    info.hiddenboxes += jbox_get_hidden(box) != 0;
    info.clickableboxes += !ignores;
    info.settableignoreclick += ignores && user_can_set_ignoreclick(box);
    info.backgroundboxes += jbox_get_background(box) != 0;
    info.colorboxes += jbox_get_color(box, &colour) == QERR_NONE ||
                       object_attr_attrname_forstylemap(box, gensym("color")) != nullptr;
    info.infoboxes += jbox_get_understanding(box, gensym("info")) != 0;
    info.fixwidthboxes += zgetfn(box, gensym("bfixwidth")) != nullptr;
    object *o = jbox_get_object(box);
    info.patcherboxes += o && object_classname_compare(o, patcherclass) != 0;
    info.presentationboxes += jbox_get_presentation(box) != 0;
    info.dblclickboxes += jbox_get_understanding(box, gensym("dblclick")) != 0;
}

} // namespace

void PatcherComponent::menu_selectioninfo(_pvselinfo *info) {
    if (!info)
        return;
    const int64_t ninth = info->reserved;
    *info = _pvselinfo{};
    info->reserved = ninth;
    info->boxcount = box_selection_->getNumSelected();
    info->linecount = line_selection_->getNumSelected();
    for (SelectableComponent *c : line_selection_->getItemArray())
        count_line(c->getObject(), *info);
    info->oneclass = info->linecount > 0 && info->boxcount == 0;
    symbol *namespace_ =
        patcher_ ? object_attr_getsym(patcher_, gensym("classnamespace")) : nullptr;
    symbol *patcherclass = gensym(namespace_ == gensym("box") ? "jpatcher" : "yez");
    symbol *first = nullptr;
    bool one = true;
    for (SelectableComponent *c : box_selection_->getItemArray()) {
        object *box = c->getObject();
        symbol *name = object_classname(box);
        if (!first)
            first = name;
        one = one && name == first;
        count_box(box, patcherclass, *info);
    }
    if (info->boxcount > 0)
        info->oneclass = one;
    info->editing = edit_box_ != nullptr;
}

BoxComponent *PatcherComponent::getFocusedChildBoxComponent() {
    for (juce::Component *c = juce::Component::getCurrentlyFocusedComponent(); c;
         c = c->getParentComponent())
        if (auto *box = dynamic_cast<BoxComponent *>(c))
            return box->getCanvas() == this ? box : nullptr;
    return nullptr;
}

void PatcherComponent::setDuplicationSpan(double x, double y, double w, double h) {
    dup_span_[0] = x, dup_span_[1] = y, dup_span_[2] = w, dup_span_[3] = h;
}

void PatcherComponent::notifySelectionChanged(symbol *kind) {
    setDuplicationSpan(0, 0, 0, 0);
    if (inside_canvas_drag_)
        pending_line_finished_ = true;
    if (kind == gensym("patchline"))
        for (SelectableComponent *c : line_selection_->getItemArray())
            static_cast<PatchlineComponent *>(c)->updateBadge();
    colorpanel_notify_selection_changed(this);
}
