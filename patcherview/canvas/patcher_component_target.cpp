/*
** patcherview/canvas/patcher_component_target.cpp
** What the pointer is near: the mouse-near state and its exit and enter
** reports, the pointer's recent history, and the lenient search for the
** inlet or outlet a pending patch line would join if released now.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"

#include "boxes/base/box_record.h"
#include "boxes/base/jbox_geometry.h"
#include "boxes/lines/patchline_record.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <vector>

// ---- the mouse-near state ----

void PatcherComponent::updateMouseNearParameters(int type, juce::Component *component, long index) {
    if (type == mouse_near_type_ && component == mouse_near_.getComponent() &&
        index == mouse_near_index_)
        return;
    // Listeners leaving see the old state, those entering the new one.
    switch (mouse_near_type_) {
    case 1: callListeners([this](PatcherComponentListener &l) { l.mouseExitBox(this); }); break;
    case 2: callListeners([this](PatcherComponentListener &l) { l.mouseExitInletArea(this); }); break;
    case 3: callListeners([this](PatcherComponentListener &l) { l.mouseExitOutletArea(this); }); break;
    case 5: callListeners([this](PatcherComponentListener &l) { l.mouseExitLine(this); }); break;
    case 6: callListeners([this](PatcherComponentListener &l) { l.mouseExitLineLocked(this); }); break;
    default: break;
    }
    mouse_near_ = component;
    mouse_near_type_ = type;
    mouse_near_index_ = index;
    switch (type) {
    case 1:
        callListeners([this](PatcherComponentListener &l) { l.mouseEnterBox(this); });
        if (auto *box = dynamic_cast<BoxComponent *>(component))
            box->showAnnotation();
        break;
    case 2: callListeners([this](PatcherComponentListener &l) { l.mouseEnterInletArea(this); }); break;
    case 3: callListeners([this](PatcherComponentListener &l) { l.mouseEnterOutletArea(this); }); break;
    case 5: callListeners([this](PatcherComponentListener &l) { l.mouseEnterLine(this); }); break;
    case 6: callListeners([this](PatcherComponentListener &l) { l.mouseEnterLineLocked(this); }); break;
    default: break;
    }
}

PatchlineComponent *PatcherComponent::getMouseNearLine() const {
    return dynamic_cast<PatchlineComponent *>(mouse_near_.getComponent());
}

// ---- the pointer history ----

void PatcherComponent::addMousePositionToHistory(const juce::MouseEvent &e) {
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    double cx = 0, cy = 0;
    componentPositionToCanvas(this, here.x, here.y, cx, cy);
    addCanvasPointToHistory(cx, cy);
}

void PatcherComponent::addCanvasPointToHistory(double cx, double cy) {
    const int keep = std::min(history_count_, kHistorySize - 1);
    for (int i = keep; i > 0; i--)
        history_[i] = history_[i - 1];
    history_[0] = {float(cx), float(cy)};
    history_count_ = keep + 1;
}

bool PatcherComponent::getMouseDragLine(juce::Line<float> &line) {
    if (history_count_ < 2)
        return false;
    const juce::Point<float> a = history_[history_count_ - 1], b = history_[0];
    const juce::Point<float> d = b - a;
    const float squared = d.x * d.x + d.y * d.y;
    if (squared < 16.0f)
        return false;
    const float length = std::sqrt(squared);
    line = {b, b + d * (200.0f / length)};
    return true;
}

// ---- the target search ----

namespace {

// The candidate array of one search: every filter shortens it in place.
struct Candidates {
    qlong count = 0;
    atom *atoms = nullptr;
    ~Candidates() {
        if (atoms)
            sysmem_freeptr(atoms);
    }
    bool contains(object *box) const {
        for (qlong i = 0; i < count; i++)
            if (atom_getobj(atoms + i) == box)
                return true;
        return false;
    }
};

// The wedge opening forward from a point a little behind the pointer:
// candidates must lie on the forward side of both its edges.
void keep_ahead(object *p, object *view, object *line, bool fromOutlet, const juce::Line<float> &drag,
                Candidates &c) {
    const double sx = drag.getStartX(), sy = drag.getStartY();
    const double dx = drag.getEndX() - sx, dy = drag.getEndY() - sy;
    const double squared = dx * dx + dy * dy;
    const double length = std::sqrt(squared);
    const double ux = dx / length, uy = dy / length;
    const double setback = (50 * dx * dx + 30 * dy * dy) / squared;
    const qpt apex = {sx - setback * ux, sy - setback * uy};
    const qpt forward = {apex.x + 200 * ux, apex.y + 200 * uy};
    const qpt along = {apex.x + 20 * ux, apex.y + 20 * uy};
    const qpt side1[2] = {apex, {along.x - 200 * uy, along.y + 200 * ux}};
    const qpt side2[2] = {apex, {along.x + 200 * uy, along.y - 200 * ux}};
    if (fromOutlet)
        jpatcher_hasconnectableinletbetweenlines(p, view, jpatchline_get_box1(line),
                                                 jpatchline_get_outletnum(line), &c.count, c.atoms,
                                                 &forward, side1, side2);
    else
        jpatcher_hasconnectableoutletbetweenlines(p, view, jpatchline_get_box2(line),
                                                  jpatchline_get_inletnum(line), &c.count, c.atoms,
                                                  &forward, side1, side2);
}

} // namespace

void PatcherComponent::updateHighlightedInletOrOutlet(double x, double y) {
    if (pending_lines_.empty())
        return;
    object *first = pending_lines_.front();
    const bool fromOutlet = jpatchline_get_box1(first) != nullptr;
    object *fixed = fromOutlet ? jpatchline_get_box1(first) : jpatchline_get_box2(first);

    qlong hit = 0;
    object *hitbox = nullptr;
    jpatcher_hittest(patcher_, view_, &hit, &hitbox, nullptr, x, y);
    if (hitbox && hitbox == fixed) {
        updateMouseNearParameters(1, boxComponentFromBox(fixed), 0);
        return;
    }
    // The fixed ends of every pending line never take the drop.
    std::vector<atom> excluded(pending_lines_.size());
    for (size_t i = 0; i < pending_lines_.size(); i++)
        atom_setobj(&excluded[i], fromOutlet ? jpatchline_get_box1(pending_lines_[i])
                                             : jpatchline_get_box2(pending_lines_[i]));

    object *target = nullptr;
    qlong index = -1;
    Candidates c;
    if (jpatcher_getboxes(patcher_, &c.count, &c.atoms) == 0 && c.count > 0) {
        const qrect area = segmented_cord_ ? qrect{x - 1, y - 1, 2, 2}
                                           : qrect{x - 100, y - 100, 200, 200};
        jpatcher_rectintersectsboxrect(patcher_, &area, gensym("patching_rect"), &c.count, c.atoms);
        juce::Line<float> drag;
        if (c.count > 0 && getMouseDragLine(drag))
            keep_ahead(patcher_, view_, first, fromOutlet, drag, c);
        if (c.count > 0) {
            jpatcher_excludeboxes(patcher_, qlong(excluded.size()), excluded.data(), &c.count,
                                  c.atoms);
            if (jpatcher_get_bglocked(patcher_) && c.count > 0) {
                atom zero;
                atom_setlong(&zero, 0);
                jpatcher_queryattr(patcher_, gensym("background"), 0, 0, 1, &zero, &c.count,
                                   c.atoms);
            }
            for (object *line : pending_lines_) {
                if (c.count == 0)
                    break;
                if (fromOutlet)
                    jpatcher_outletcanconnect(patcher_, jpatchline_get_box1(line),
                                              jpatchline_get_outletnum(line), &c.count, c.atoms);
                else
                    jpatcher_inletcanconnect(patcher_, jpatchline_get_box2(line),
                                             jpatchline_get_inletnum(line), &c.count, c.atoms);
            }
        }
        if (c.count > 0) {
            qrect fr = {0, 0, 0, 0};
            jbox_get_rect_for_view(fixed, view_, &fr);
            const double reference = fromOutlet ? fr.y + fr.height : fr.y;
            const bool above = reference > y;
            const bool hadHit = hitbox && c.contains(hitbox);
            jpatcher_boxverticalposition(patcher_, above ? 1 : 0, fromOutlet ? 1 : 0, &c.count,
                                         c.atoms, reference);
            // The box right under the pointer stays a candidate whatever its
            // height; the filter only shortened the array, so there is room.
            if (hadHit && !c.contains(hitbox))
                atom_setobj(c.atoms + c.count++, hitbox);
        }
        if (c.count > 0) {
            if (fromOutlet)
                jpatcher_nearestinlet(patcher_, view_, c.count, c.atoms, &target, &index, x, y);
            else
                jpatcher_nearestoutlet(patcher_, view_, c.count, c.atoms, &target, &index, x, y);
        }
    }
    // Every pending line must be able to make its own connection there.
    if (target) {
        for (object *line : pending_lines_) {
            const qlong k = reconnecting_ ? reinterpret_cast<jpatchline *>(line)->l_dragnum -
                                                grabbed_index_
                                          : 0;
            const qlong at = index + k;
            const bool ok = at >= 0 && (fromOutlet ? jbox_outletcanconnecttoinlet(
                                                         target, jpatchline_get_box1(line),
                                                         jpatchline_get_outletnum(line), at)
                                                   : jbox_outletcanconnecttoinlet(
                                                         jpatchline_get_box2(line), target, at,
                                                         jpatchline_get_inletnum(line)));
            if (!ok) {
                target = nullptr;
                break;
            }
        }
    }
    if (target)
        updateMouseNearParameters(fromOutlet ? 2 : 3, boxComponentFromBox(target), index);
    else
        updateMouseNearParameters(int(hit), nullptr, -1);
}
