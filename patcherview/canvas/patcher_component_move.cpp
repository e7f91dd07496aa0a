/*
** patcherview/canvas/patcher_component_move.cpp
** Moving and sizing boxes with the pointer: the start rectangles kept on
** the components, each step inside one bulk update, the axis lock, the
** aspect rule and font scaling with Shift, the snap settings in force,
** the badges on boxes a drop would reach, and the one transaction that
** records the whole gesture.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/canvas/dragover_feedback_badge_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_object.h"

#include "boxes/base/jbox_rects.h"
#include "files/translation/translation.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/notify/patcher_viewnotices.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patchline.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Boxes showing a badge because a moved box would reach them, across
// every canvas of the process.
std::vector<juce::Component::SafePointer<BoxComponent>> &remembered_badged() {
    // The safe pointers turn null when a box component is deleted, so an entry may outlive its box
    // and must be checked before use. updateDragoverFeedback compares this list with the new hits
    // to find the badges to remove.
    static std::vector<juce::Component::SafePointer<BoxComponent>> list;
    return list;
}

// Reads the live modifier state, so pressing or releasing Shift takes effect on the next step of a
// gesture. With Command also held the answer is false and moveBoxes applies no axis lock.
bool shift_only() {
    const juce::ModifierKeys m = juce::ModifierKeys::currentModifiers;
    return m.isShiftDown() && !m.isCommandDown();
}

// Atoms owned by the scope, whatever made them.
struct AtomArray {
    // A count of zero with null atoms is what getCurrentBoxes takes as a request to allocate, so
    // the defaults matter. An instance must not be copied, since both copies would free the same
    // block.
    qlong count = 0;
    atom *atoms = nullptr;
    ~AtomArray() {
        if (atoms)
            sysmem_freeptr(atoms);
    }
};

// Reads what take_start stored on the component. A value that is missing falls back to the current
// rectangle, so a box without a stored start is treated as starting where it now is.
qrect start_rect(BoxComponent *c, const qrect &current) {
    const juce::NamedValueSet &p = c->getProperties();
    return {double(p.getWithDefault(PatcherComponent::PROP_START_X, current.x)),
            double(p.getWithDefault(PatcherComponent::PROP_START_Y, current.y)),
            double(p.getWithDefault(PatcherComponent::PROP_START_WIDTH, current.width)),
            double(p.getWithDefault(PatcherComponent::PROP_START_HEIGHT, current.height))};
}

// The id comes from the address of the box object and leaves out the target, so a layer holds one
// badge per box, and adding and deleting find the same one.
juce::String badge_id(object *box) {
    char id[64];
    std::snprintf(id, sizeof id, "%p_dofbadge", static_cast<void *>(box));
    return id;
}

} // namespace

// ---- start and end ----

void PatcherComponent::beginMoveSelectedBoxes(bool flag) {
    long count = 0;
    atom *boxes = nullptr;
    // The array belongs to this method. It can be freed right after beginMoveBoxes because the
    // gesture keeps component pointers in current_boxes_, not the atoms.
    getSelectedBoxes(&count, &boxes, 0, 0);
    if (count > 0 && boxes)
        beginMoveBoxes(count, boxes, str_tr("Move"), flag);
    if (boxes)
        sysmem_freeptr(boxes);
}

// The rectangle name of the display shown.
static symbol *display_rect_name(bool presentation) {
    return gensym(presentation ? "presentation_rect" : "patching_rect");
}

// Start rectangles on the components and the current boxes, from the
// last atom to the first as the gesture's record wants them.
static void take_start(PatcherComponent *canvas, long count, atom *boxes,
                       std::vector<BoxComponent *> &current) {
    symbol *name = display_rect_name(canvas->getPresentation());
    // Walking backwards leaves the list reversed: atoms A, B, C become C, B, A.
    // finishMoveOrSizeObjects walks that list from its end and so records A, B, C again. A box
    // with no component on this canvas, or with no rectangle for the shown display, is left out
    // and takes no part in the gesture.
    for (long i = count - 1; i >= 0; i--) {
        object *box = jpatcher_boxfromatom(canvas->getPatcher(), boxes + i);
        BoxComponent *c = box ? canvas->boxComponentFromBox(box) : nullptr;
        qrect r;
        if (!c || jbox_get_rect_for_sym(box, name, &r) != 0)
            continue;
        juce::NamedValueSet &p = c->getProperties();
        p.set(PatcherComponent::PROP_START_X, r.x);
        p.set(PatcherComponent::PROP_START_Y, r.y);
        p.set(PatcherComponent::PROP_START_WIDTH, r.width);
        p.set(PatcherComponent::PROP_START_HEIGHT, r.height);
        current.push_back(c);
        c->repaint();
    }
}

void PatcherComponent::beginMoveBoxes(long count, atom *boxes, const char *action, bool flag) {
    // A call during a move ends that move and starts no new one, whatever boxes were passed.
    // beginSizeBoxes differs: it ends the running gesture and then goes on with the new one.
    if (moving_boxes_) {
        endMoveBoxes();
        return;
    }
    // A transaction that is already open is joined rather than nested, so earlier edits and this
    // move are recorded together. finishMoveOrSizeObjects closes it, whoever opened it.
    if (!transaction_open_) {
        const char *thing = count == 1 ? "box" : "boxes";
        localize_lookupstring(gensym("things"), gensym(thing), &thing);
        char name[256];
        std::snprintf(name, sizeof name, "%s %s", action ? action : "", thing);
        jpatchercontroller_begintransaction(controller_, name);
        transaction_open_ = true;
    }
    // This appends to current_boxes_ without clearing it. The list is empty here because
    // finishMoveOrSizeObjects clears it at the end of a gesture.
    take_start(this, count, boxes, current_boxes_);
    moving_boxes_ = true;
    first_move_step_ = true;
    // A child with the mouse button down on it stays visible, so that a component being dragged is
    // not hidden in the middle of its own gesture. The end methods show the whole layer again.
    for (juce::Component *c : hide_layer_->getChildren())
        if (!c->isMouseButtonDown())
            c->setVisible(false);
    callListeners([this, flag](PatcherComponentListener &l) { l.moveBoxBegin(this, flag); });
    object_notify(view_, gensym("startmoveboxes"), nullptr);
    bounds_hold_ = true;
}

void PatcherComponent::endMoveBoxes() {
    if (moving_boxes_) {
        // Listeners are told while moving_boxes_ is still true and before the start rectangles are
        // removed, so they see the canvas as it was during the gesture.
        callListeners([this](PatcherComponentListener &l) { l.moveBoxEnd(this); });
        moving_boxes_ = false;
    }
    object_notify(view_, gensym("endmoveboxes"), nullptr);
    // This has to come before finishMoveOrSizeObjects, which empties current_boxes_: the final
    // pass walks that list to take the badges off the moved boxes. Passing true also gets it past
    // the check on moving_boxes_, which is false by now.
    updateDragoverFeedback(true);
    finishMoveOrSizeObjects();
    boxes_duplicated_ = false;
    for (juce::Component *c : hide_layer_->getChildren())
        c->setVisible(true);
    for (SelectableComponent *c : *line_selection_)
        c->repaint();
}

void PatcherComponent::beginSizeSelectedBoxes(bool flag, SizingMode mode) {
    long count = 0;
    atom *boxes = nullptr;
    getSelectedBoxes(&count, &boxes, 0, 0);
    if (count > 0 && boxes)
        beginSizeBoxes(count, boxes, flag, mode);
    if (boxes)
        sysmem_freeptr(boxes);
}

void PatcherComponent::beginSizeBoxes(long count, atom *boxes, bool flag, SizingMode mode) {
    if (sizing_boxes_)
        endSizeBoxes();
    if (!transaction_open_) {
        jpatchercontroller_begintransaction_localized(
            controller_, gensym(count == 1 ? "sizebox" : "sizeboxes"));
        transaction_open_ = true;
    }
    take_start(this, count, boxes, current_boxes_);
    sizing_boxes_ = true;
    // The mode stays fixed for the whole gesture. sizeBoxes reads it as a number to decide which
    // edges follow the pointer.
    sizing_mode_ = int(mode);
    bounds_hold_ = true;
    for (juce::Component *c : hide_layer_->getChildren())
        if (!c->isMouseButtonDown())
            c->setVisible(false);
    callListeners([this, flag](PatcherComponentListener &l) { l.sizeBoxBegin(this, flag); });
}

void PatcherComponent::endSizeBoxes() {
    if (sizing_boxes_) {
        callListeners([this](PatcherComponentListener &l) { l.sizeBoxEnd(this); });
        sizing_boxes_ = false;
        sizing_mode_ = SIZING_NONE;
    }
    for (juce::Component *c : hide_layer_->getChildren())
        c->setVisible(true);
    // As at the end of a move, the badges go first, while current_boxes_ still names the boxes
    // that were sized.
    updateDragoverFeedback(true);
    finishMoveOrSizeObjects();
}

// ---- steps ----

void PatcherComponent::moveBoxes(double dx, double dy) {
    if (!moving_boxes_ || current_boxes_.empty())
        return;
    const bool presentation = getPresentation();
    // A move changes the rectangle of the shown display only, except for boxes just duplicated,
    // where both rectangles are written.
    const bool patching = !presentation || boxes_duplicated_;
    const bool presenting = presentation || boxes_duplicated_;
    if (shift_only()) {
        // Shift holds the move to one axis while the smaller offset is under 10. An offset of (4,
        // 30) becomes (0, 30) and (30, 6) becomes (30, 0), while (15, 20) stays free in both
        // directions. Since the offsets are totals, the lock is decided afresh on each step and
        // can let go or return during one drag.
        if (std::fabs(dy) > std::fabs(dx) && std::fabs(dx) < 10)
            dx = 0;
        else if (std::fabs(dy) < 10)
            dy = 0;
    }
    symbol *patching_rect = gensym("patching_rect"), *presentation_rect = gensym("presentation_rect");
    // The first box stands for the whole group when the patch lines are moved below. Its rectangle
    // is read before the update so that the distance it really travelled in this step can be
    // measured.
    object *first = current_boxes_.front()->getBox();
    qrect before = {0, 0, 0, 0};
    if (patching)
        jbox_get_rect_for_sym(first, patching_rect, &before);
    jpatcher_beginbulkupdate(patcher_);
    for (BoxComponent *c : current_boxes_) {
        object *box = c->getBox();
        for (symbol *name : {patching_rect, presentation_rect}) {
            if ((name == patching_rect && !patching) || (name == presentation_rect && !presenting))
                continue;
            qrect r;
            if (jbox_get_rect_for_sym(box, name, &r) != 0)
                continue;
            const qrect s = start_rect(c, r);
            // The position comes from the stored start but the size from the current rectangle, so
            // a box that changed size since the start keeps its new size.
            const qrect moved = {s.x + dx, s.y + dy, r.width, r.height};
            jbox_set_rect_for_sym(box, name, &moved);
        }
    }
    jpatcher_finishbulkupdate(patcher_);
    callListeners([this](PatcherComponentListener &l) { l.movedBox(this); });
    if (patching) {
        qrect after = {0, 0, 0, 0};
        jbox_get_rect_for_sym(first, patching_rect, &after);
        AtomArray boxes;
        getCurrentBoxes(&boxes.count, &boxes.atoms);
        AtomArray lines;
        if (boxes.count > 0 &&
            jpatcher_getfullyconnectedlines(patcher_, boxes.count, boxes.atoms, &lines.count,
                                            &lines.atoms) == 0) {
            for (qlong i = 0; i < lines.count; i++) {
                // Line points have no stored start, so they move by what the first box travelled
                // in this step, not by dx and dy. If that box goes from x 105 to 112, the points
                // shift by 7. A line without midpoints has nothing of its own to move and is
                // skipped.
                auto *line = static_cast<object *>(atom_getobj(lines.atoms + i));
                if (jpatchline_get_nummidpoints(line) > 0)
                    jpatchercontroller_movelines(controller_, first_move_step_ ? 1 : 0, 1,
                                                 lines.atoms + i, after.x - before.x,
                                                 after.y - before.y);
            }
        }
    }
    first_move_step_ = false;
    updateDragoverFeedback(false);
}

void PatcherComponent::constrainAspectRatio(SizingMode mode, double &x1, double &y1, double &x2,
                                            double &y2, qrect &s) {
    // Both sides are divisors below. With a start rectangle that has an empty side there is no
    // ratio to keep, and the edges are left as the caller set them.
    if (s.width <= 0 || s.height <= 0)
        return;
    switch (mode) {
    case SIZING_TOP:
    case SIZING_BOTTOM: {
        const double d = (s.width * (y2 - y1) / s.height - s.width) / 2;
        x1 = s.x - d;
        x2 = s.x + s.width + d;
        return;
    }
    case SIZING_RIGHT:
    case SIZING_LEFT: {
        // Dragging one edge spreads the change of the other dimension evenly around the start
        // centre. A box of 100 by 50 widened to 120 needs a height of 60, so d is 5: the top goes
        // up by 5 and the bottom down by 5.
        const double d = ((x2 - x1) * s.height / s.width - s.height) / 2;
        y1 = s.y - d;
        y2 = s.y + s.height + d;
        return;
    }
    case SIZING_TOPLEFT:
    case SIZING_TOPRIGHT:
    case SIZING_BOTTOMRIGHT:
    case SIZING_BOTTOMLEFT: {
        const bool left = mode == SIZING_TOPLEFT || mode == SIZING_BOTTOMLEFT;
        const bool top = mode == SIZING_TOPLEFT || mode == SIZING_TOPRIGHT;
        // The fixed corner is the opposite one.
        const double fx = left ? s.x + s.width : s.x, fy = top ? s.y + s.height : s.y;
        double &mx = left ? x1 : x2, &my = top ? y1 : y2;
        const double vx = mx - fx, vy = my - fy;
        const double dxs = left ? -s.width : s.width, dys = top ? -s.height : s.height;
        // Beyond the diagonal in height: the box became relatively taller.
        const double cross = dxs * vy - dys * vx;
        // The sign of the cross product turns over when the diagonal runs the other way, hence the
        // two tests. Take a 100 by 50 box at the origin with its bottom right corner dragged to
        // (120, 80): cross is 100 * 80 - 50 * 120 = 2000, so the box is taller, its height rules
        // and the width becomes 100 * 80 / 50 = 160. Otherwise the width rules and the height
        // follows.
        const bool taller = (dxs * dys > 0) ? cross > 0 : cross < 0;
        if (taller)
            mx = fx + (left ? -1 : 1) * s.width * (y2 - y1) / s.height;
        else
            my = fy + (top ? -1 : 1) * (x2 - x1) * s.height / s.width;
        return;
    }
    default: return;
    }
}

void PatcherComponent::sizeBoxes(double dx, double dy) {
    if (!sizing_boxes_)
        return;
    const int m = sizing_mode_;
    // The modes run clockwise from 0 at the top left to 7 at the left. Each edge takes the pointer
    // offset only in the three modes that touch it; mode 2, the top right, moves the right edge by
    // dx and the top by dy. The numbers must stay in step with SizingMode.
    const double left0 = (m == 0 || m == 6 || m == 7) ? dx : 0;
    const double right0 = (m == 2 || m == 3 || m == 4) ? dx : 0;
    const double top0 = (m == 0 || m == 1 || m == 2) ? dy : 0;
    const double bottom0 = (m == 4 || m == 5 || m == 6) ? dy : 0;
    const bool shift = juce::ModifierKeys::currentModifiers.isShiftDown();
    symbol *name = display_rect_name(getPresentation());
    symbol *fontsize = gensym("fontsize");
    jpatcher_beginbulkupdate(patcher_);
    for (BoxComponent *c : current_boxes_) {
        object *box = c->getBox();
        if (jbox_get_nogrow(box))
            continue;
        qrect current;
        if (jbox_get_rect_for_sym(box, name, &current) != 0)
            continue;
        const bool growy = jbox_get_growy(box), growboth = jbox_get_growboth(box);
        const bool can_grow_height = growy || growboth;
        // A box that grows in height but not freely in both directions keeps its ratio even
        // without Shift.
        const bool keep_ratio = shift || (growy && !growboth);
        const bool has_font = object_attr_get(box, fontsize) != nullptr;
        qrect s = start_rect(c, current);
        double left = left0, right = right0, top = top0, bottom = bottom0;
        qrect r = current;
        // The first pass tries the dragged rectangle and the second repeats it with margins
        // corrected for the size the box accepts. Say a box at x 100, 80 wide, has its left edge
        // dragged by 60: the width would be 20. If the box insists on 40, left drops from 60 to
        // 40, and the second pass gives x 140 and width 40, so the right edge stays at 180. A
        // second refusal is taken as it comes.
        for (int pass = 0; pass < 2; pass++) {
            double x1 = s.x + left, y1 = s.y + top;
            double x2 = s.x + s.width + right, y2 = s.y + s.height + bottom;
            if (keep_ratio)
                constrainAspectRatio(SizingMode(m), x1, y1, x2, y2, s);
            r = {x1, y1, x2 - x1, y2 - y1};
            // A box of fixed height keeps its starting top and height, and only its width follows
            // the drag. With Shift and a font, the loop ends before jbox_checksize and the
            // rectangle goes on to the font scaling below.
            if (!can_grow_height) {
                if (shift && has_font)
                    break;
                r.y = s.y;
                r.height = s.height;
            }
            qrect checked = r;
            jbox_checksize(box, name, &checked);
            if (checked.width == r.width && checked.height == r.height)
                break;
            // The box corrected its size: the moving edges give way so that
            // the fixed ones stay put.
            if (checked.width != r.width) {
                if (m == 0 || m == 6 || m == 7)
                    left -= checked.width - r.width;
                else
                    right += checked.width - r.width;
            }
            if (checked.height != r.height) {
                if (m == 0 || m == 1 || m == 2)
                    top -= checked.height - r.height;
                else
                    bottom += checked.height - r.height;
            }
            r = checked;
            if (pass == 1)
                break;
        }
        juce::NamedValueSet &p = c->getProperties();
        if (shift && has_font && !can_grow_height) {
            // The size is stored on the first scaled step only. Later steps would otherwise store
            // a font that has already been scaled, and the original would be lost for the restore
            // below and for the record.
            if (!p.contains(PROP_START_FONTSIZE))
                p.set(PROP_START_FONTSIZE, jbox_get_fontsize(box));
            jbox_setrect_scalefontsize(box, name, &r);
        } else {
            // When Shift is released during the gesture, the font goes back to its starting size
            // before the plain rectangle is set. Zero means that no step has scaled it.
            const double start_font = p.getWithDefault(PROP_START_FONTSIZE, 0.0);
            if (start_font > 0)
                jbox_set_fontsize(box, start_font);
            jbox_set_rect_for_sym(box, name, &r);
        }
    }
    jpatcher_finishbulkupdate(patcher_);
    callListeners([this](PatcherComponentListener &l) { l.sizedBox(this); });
    updateDragoverFeedback(false);
}

// ---- the record ----

long PatcherComponent::getCurrentBoxes(long *count, atom **boxes) {
    if (!count || !boxes)
        return -1;
    const long n = long(current_boxes_.size());
    // A count of zero asks for a new array, which the caller frees with sysmem_freeptr. Any other
    // count is the capacity of the caller's own array, and one that is too small fails with -1.
    // With no current boxes the call succeeds and gives a null array.
    if (*count == 0) {
        *count = n;
        *boxes = n ? static_cast<atom *>(sysmem_newptr(n * qlong{sizeof(atom)})) : nullptr;
        if (n && !*boxes) {
            *count = 0;
            return -1;
        }
    } else if (*count < n) {
        return -1;
    }
    if (n && !*boxes)
        return -1;
    for (long i = 0; i < n; i++)
        atom_setobj(*boxes + i, current_boxes_[size_t(i)]->getBox());
    return 0;
}

void PatcherComponent::finishMoveOrSizeObjects() {
    qrect span = {0, 0, 0, 0};
    const bool had = !current_boxes_.empty();
    if (had) {
        AtomArray boxes;
        getCurrentBoxes(&boxes.count, &boxes.atoms);
        // The span is taken now because the list it depends on is cleared before the view is
        // adjusted at the end.
        jpatcher_boxspan(patcher_, view_, boxes.count, boxes.atoms, &span);
    }
    symbol *name = display_rect_name(getPresentation());
    for (auto it = current_boxes_.rbegin(); it != current_boxes_.rend(); ++it) {
        BoxComponent *c = *it;
        juce::NamedValueSet &p = c->getProperties();
        qrect current = {0, 0, 0, 0};
        jbox_get_rect_for_sym(c->getBox(), name, &current);
        qrect s = start_rect(c, current);
        const double font = p.getWithDefault(PROP_START_FONTSIZE, 0.0);
        // The box already holds its new rectangle and font, so the controller is handed the
        // starting ones. A font of zero says that the gesture never scaled it.
        jpatchercontroller_finishmoveorsizebox(controller_, c->getBox(), name, &s, font);
        // Values left behind would pass for the start of the next gesture. A stale font size would
        // even block the new one, since sizeBoxes stores it only when none is there.
        for (const juce::Identifier &id :
             {PROP_START_X, PROP_START_Y, PROP_START_WIDTH, PROP_START_HEIGHT, PROP_START_FONTSIZE})
            p.remove(id);
        c->repaint();
    }
    current_boxes_.clear();
    if (transaction_open_) {
        jpatchercontroller_endtransaction(controller_);
        transaction_open_ = false;
    }
    bounds_hold_ = false;
    if (had) {
        const qrect visible = getVisibleCanvasRect();
        // If any part of the boxes is still in view, only the bounds are brought up to date. If
        // they ended up wholly outside, the viewport scrolls to them instead.
        if (jgraphics_rectintersectsrect(&span, &visible))
            doUpdateBounds();
        else
            scrollViewportToShow(&span, true);
    }
}

void PatcherComponent::getEffectiveSnapSettings(bool &grid, bool &objects) {
    grid = object_attr_getlong(view_, gensym("gridsnap")) != 0;
    objects = object_attr_getlong(view_, gensym("snaptoobjects")) != 0;
    const juce::ModifierKeys m = juce::ModifierKeys::currentModifiers;
    // Shift while moving a single selected box turns off both kinds of snapping and returns before
    // Command is looked at.
    if (moving_boxes_ && boxselectcount() == 1 && m.isShiftDown()) {
        grid = objects = false;
        return;
    }
    if (m.isCommandDown()) {
        // Command reverses the settings for as long as it is held: with both off it turns on
        // snapping to objects, and with either one on it turns both off.
        if (!grid && !objects)
            objects = true;
        else
            grid = objects = false;
    }
}

// ---- drag-over feedback ----

void PatcherComponent::addDragoverFeedbackBadge(BoxComponent *box, object *target) {
    const juce::String id = badge_id(box->getBox());
    auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(
        patching_tools_layer_->findChildWithID(id));
    // The layer does not own its children, so a new badge lives until one of the delete functions
    // here removes it. When several targets answer for the same box, the existing badge is reused
    // and shows the last one.
    if (!badge) {
        badge = new DragoverFeedbackBadgeComponent(box, target, 16);
        badge->setComponentID(id);
        patching_tools_layer_->addAndMakeVisible(badge);
    }
    badge->setTarget(target);
    badge->updateComponentBounds();
    badge->setVisible(true);
    badge->repaint();
}

static void delete_badge(juce::Component *layer, object *box) {
    // Deleting a component also takes it out of its parent. A box without a badge is simply passed
    // over.
    if (juce::Component *badge = layer->findChildWithID(badge_id(box)))
        delete badge;
}

void PatcherComponent::deleteAllDragoverFeedbackBadges() {
    // Each deletion shortens the child list, so counting down keeps the indices still to be
    // visited valid.
    for (int i = patching_tools_layer_->getNumChildComponents() - 1; i >= 0; i--)
        if (auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(
                patching_tools_layer_->getChildComponent(i)))
            delete badge;
}

// Matches on the component the badge points to, not on the id, so the box object is not consulted.
void PatcherComponent::forgetDragoverFeedbackFor(BoxComponent *box) {
    for (int i = patching_tools_layer_->getNumChildComponents() - 1; i >= 0; i--)
        if (auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(
                patching_tools_layer_->getChildComponent(i)))
            if (badge->getBoxComponent() == box)
                delete badge;
}

// The hit list grows with the boxes that answer: however many moved boxes
// understand the message, each is examined and none is dropped.
void PatcherComponent::updateDragoverFeedback(bool final) {
    if (!final && !moving_boxes_ && !sizing_boxes_)
        return;
    symbol *test = gensym("testdragoverfeedback");
    AtomArray targets;
    if (jpatcher_getboxes(patcher_, &targets.count, &targets.atoms) != 0 || targets.count == 0)
        return;
    // Narrows the list in place to the boxes that understand the message, and the count shrinks
    // with it.
    jpatcher_understands(patcher_, test, &targets.count, targets.atoms);
    if (targets.count == 0)
        return;
    symbol *name = display_rect_name(getPresentation());
    std::vector<BoxComponent *> hits;
    // Copies: a box's answer may change what the canvas holds.
    const std::vector<BoxComponent *> moved = current_boxes_;
    std::vector<atom> scratch(size_t(targets.count));
    for (BoxComponent *m : moved) {
        object *mbox = m->getBox();
        qrect mr;
        if (jbox_get_rect_for_sym(mbox, name, &mr) != 0)
            continue;
        // The intersection call cuts its list down in place, so every moved box starts again from
        // a fresh copy of the targets.
        std::copy(targets.atoms, targets.atoms + targets.count, scratch.begin());
        qlong n = targets.count;
        jpatcher_rectintersectsboxrect(patcher_, &mr, name, &n, scratch.data());
        bool answered = false;
        for (qlong i = 0; i < n; i++) {
            auto *t = static_cast<object *>(atom_getobj(&scratch[size_t(i)]));
            // A moved box that understands the message finds itself among the targets, as it
            // overlaps its own rectangle. It is kept for the opposite question further down: which
            // boxes under it would it act on?
            if (t == mbox) {
                hits.push_back(m);
                continue;
            }
            if (object_method(t, test, mbox)) {
                answered = true;
                addDragoverFeedbackBadge(m, t);
            }
        }
        // A moved box loses its badge as soon as nothing beneath it answers, and in the final pass
        // in any case.
        if (final || !answered)
            delete_badge(patching_tools_layer_.get(), mbox);
    }
    std::vector<juce::Component::SafePointer<BoxComponent>> now;
    // Here the roles are reversed: the moved box is asked about each box it overlaps, and the
    // badge goes on the box that stays put. In the final pass the new list remains empty, so the
    // cleanup below removes these badges too.
    if (!final) {
        AtomArray all;
        jpatcher_getboxes(patcher_, &all.count, &all.atoms);
        for (BoxComponent *h : hits) {
            object *hbox = h->getBox();
            qrect hr;
            if (jbox_get_rect_for_sym(hbox, name, &hr) != 0)
                continue;
            for (qlong i = 0; i < all.count; i++) {
                auto *o = static_cast<object *>(atom_getobj(all.atoms + i));
                qrect orr;
                if (o == hbox || jbox_get_rect_for_sym(o, name, &orr) != 0 ||
                    !jgraphics_rectintersectsrect(&hr, &orr))
                    continue;
                BoxComponent *oc = boxComponentFromBox(o);
                if (oc && object_method(hbox, test, o)) {
                    addDragoverFeedbackBadge(oc, hbox);
                    now.emplace_back(oc);
                }
            }
        }
    }
    // Badges from the previous step whose box is no longer hit are removed through the canvas that
    // box belongs to, which need not be this one. A box listed twice in the new list does no harm,
    // as it is only searched for membership.
    auto &previous = remembered_badged();
    for (auto &b : previous) {
        BoxComponent *c = b.getComponent();
        if (!c)
            continue;
        const bool kept = std::any_of(now.begin(), now.end(),
                                      [c](const auto &k) { return k.getComponent() == c; });
        if (!kept)
            if (PatcherComponent *canvas = c->getCanvas())
                delete_badge(canvas->getPatchingToolsLayer(), c->getBox());
    }
    previous = std::move(now);
}
