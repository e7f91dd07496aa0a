/*
** patcherview/canvas/patcher_component_connect.cpp
** Drawing patch lines with the pointer: pending lines that follow the
** pointer from an outlet (or back from an inlet), their fan-out over the
** target box, connecting or dropping them, and reconnecting existing
** lines by dragging the handle at one of their ends.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_handle_component.h"
#include "patcherview/components/selected_component_set.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/lines/patchline_connection.h"
#include "boxes/lines/patchline_record.h"
#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

// Gives direct access to record fields such as l_dragnum and l_wiretap. The cast checks nothing,
// so the argument must be a jpatchline.
jpatchline *line_record(object *line) { return reinterpret_cast<jpatchline *>(line); }

// A formatting copy freed however the scope ends.
struct Formatting {
    dictionary *d = nullptr;
    // A null line yields no copy, and apply then does nothing, so callers need no test of their
    // own.
    explicit Formatting(object *line) : d(line ? jpatchline_getformatting(line) : nullptr) {}
    ~Formatting() {
        if (d)
            object_free(d);
    }
    void apply(object *line) const {
        if (d && line)
            jpatchline_applyformatting(line, d);
    }
};

} // namespace

// Creates a line fixed at one end to the given outlet or inlet and leaves the other end loose
// under the pointer. Returns null if the line could not be made, in which case nothing is queued
// and connecting_ is untouched. The new line joins pending_lines_, which holds it until
// finishPendingLine or abandonPendingLine takes it out.
object *PatcherComponent::startConnecting(object *box, long index, bool fromOutlet) {
    // The arguments run patcher, source box, outlet, destination box, inlet. The loose end is a
    // null box with index -1: starting from outlet 2 gives box, 2, null, -1.
    atom av[5];
    atom_setobj(av, patcher_);
    atom_setobj(av + 1, fromOutlet ? box : nullptr);
    atom_setlong(av + 2, fromOutlet ? index : -1);
    atom_setobj(av + 3, fromOutlet ? nullptr : box);
    atom_setlong(av + 4, fromOutlet ? -1 : index);
    // Set before the endpoint calls below, which read it to decide which end of the line moves.
    connect_from_outlet_ = fromOutlet;
    auto *line = static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, av));
    if (!line)
        return nullptr;
    pending_lines_.push_back(line);
    connecting_ = true;
    callListeners([this](PatcherComponentListener &l) { l.mouseConnectBegin(this); });
    jpatchline_set_straightthresh(line, segmented_cord_ ? 5.0 : 0.0);
    const juce::Point<int> p =
        getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition())
            .toInt();
    // The loose end needs a point of its own before updatePendingLinesEndpoint can move it, so
    // insertion comes first.
    insertPendingLineEndpoint(line, p);
    updatePendingLinesEndpoint(p);
    return line;
}

// Adds the loose end as a point of the line. It lies after the other points (-1) when the line
// starts from an outlet, and before them (0) when it starts from an inlet;
// updatePendingLinesEndpoint uses the same two indices.
void PatcherComponent::insertPendingLineEndpoint(object *line, const juce::Point<int> &p) {
    if (!line)
        return;
    double cx = 0, cy = 0;
    componentPositionToCanvas(this, p.x, p.y, cx, cy);
    jpatchline_insertsegment(line, connect_from_outlet_ ? -1 : 0, cx, cy);
}

// Moves the loose end of each pending line to the pointer. While reconnecting, the ends are spread
// out at the spacing of the iolets on the box near the pointer, or on the grabbed box when no box
// is near.
void PatcherComponent::updatePendingLinesEndpoint(const juce::Point<int> &p) {
    if (pending_lines_.empty())
        return;
    double cx = 0, cy = 0;
    componentPositionToCanvas(this, p.x, p.y, cx, cy);
    for (object *line : pending_lines_) {
        object *box = nullptr;
        if (auto *near = dynamic_cast<BoxComponent *>(mouse_near_.getComponent()))
            box = near->getBox();
        else
            box = grabbed_box_;
        if (box) {
            const bool inlets = connect_from_outlet_ && jbox_numinlets(box) > 1;
            const bool outlets = !inlets && jbox_numoutlets(box) > 1;
            // The pitch used when the box has no second iolet to measure against; otherwise it is
            // the x distance between the first two.
            fan_pitch_ = 40;
            if (inlets || outlets) {
                qrect r0 = {0, 0, 0, 0}, r1 = {0, 0, 0, 0};
                jbox_ioplacement(box, nullptr, 0, &r0, nullptr, outlets ? 1 : 0);
                jbox_ioplacement(box, nullptr, 1, &r1, nullptr, outlets ? 1 : 0);
                fan_pitch_ = r1.x - r0.x;
            }
        }
        // The grabbed line sits exactly under the pointer and the others keep their distance from
        // it. With grabbed_index_ 1 and a pitch of 20, a line whose l_dragnum is 3 is drawn 40 to
        // the right. A newly drawn line has no offset.
        const double offset =
            reconnecting_ ? double(line_record(line)->l_dragnum - grabbed_index_) * fan_pitch_ : 0;
        jpatchline_setmidpoint(line, connect_from_outlet_ ? -1 : 0, cx + offset, cy);
        if (move_existing_lines_) {
            atom one;
            atom_setlong(&one, 1);
            object_method_typed(line, gensym("straighten"), 1, &one, nullptr);
        }
    }
    // The highlight follows the pointer itself, without any fan offset, so it matches the grabbed
    // line.
    updateHighlightedInletOrOutlet(cx, cy);
}

// Ends the gesture at the pointer. Over an inlet or outlet it completes the pending lines;
// elsewhere they stay in the list and abandonPendingLine disposes of them. With Shift held over a
// target, a fresh line then starts from the same fixed end, so several connections can be drawn in
// a row.
void PatcherComponent::finishPendingLine(const juce::MouseEvent &e) {
    pending_line_finished_ = true;
    bool through_controller = true;
    bool continuing = false;
    object *fixed_box = nullptr;
    long fixed_index = -1;
    std::unique_ptr<Formatting> format;
    bool connected = false;
    auto *target = dynamic_cast<BoxComponent *>(mouse_near_.getComponent());
    if ((mouse_near_type_ == 2 || mouse_near_type_ == 3) && target) {
        // A line dropped back where it came from changes nothing and leaves
        // no undo step.
        if (move_existing_lines_ && getActivePatchlineHandleComponent() &&
            target->getBox() == grabbed_box_ && mouse_near_index_ == grabbed_index_) {
            jpatchercontroller_canceltransaction(controller_, 0);
            through_controller = false;
        }
        // The fixed end and the formatting are taken from the first line now, because the loop
        // below empties the list.
        if (e.mods.isShiftDown() && !pending_lines_.empty()) {
            object *first = pending_lines_.front();
            fixed_box = connect_from_outlet_ ? jpatchline_get_box1(first) : jpatchline_get_box2(first);
            fixed_index = connect_from_outlet_ ? jpatchline_get_outletnum(first)
                                               : jpatchline_get_inletnum(first);
            if (fixed_index >= 0 && fixed_box) {
                continuing = true;
                format = std::make_unique<Formatting>(first);
            }
        }
        object *box = target->getBox();
        // Each line leaves the list before it is completed, so the later abandonPendingLine does
        // not free a line that now belongs to a connection.
        while (!pending_lines_.empty()) {
            object *line = pending_lines_.front();
            pending_lines_.erase(pending_lines_.begin());
            // Lines moved together keep their relative positions. Lines from inlets 1, 2 and 3,
            // grabbed at 2 and dropped on 4, land on 3, 4 and 5.
            const long at = mouse_near_index_ +
                            (reconnecting_ ? line_record(line)->l_dragnum - grabbed_index_ : 0);
            // Completed lines become the selection's, except when drawing goes on with another
            // line.
            if (!continuing)
                if (PatchlineComponent *c = lineComponentFromLine(line))
                    line_selection_->addToSelection(c);
            // Both completion calls report success as 0. The direct one is used after the
            // transaction was cancelled above, and there the source outlet is notified from here.
            if (through_controller) {
                if (jpatchercontroller_completeconnection(controller_, line, box, at) == 0)
                    connected = true;
            } else if (jpatchline_completeconnection(line, box, at) == 0) {
                connected = true;
                if (object *src = jpatchline_get_box1(line))
                    if (outlet *o = jbox_getoutlet(src, jpatchline_get_outletnum(line)))
                        outlet_notify(o);
            }
        }
        // When none of the lines connected, the open transaction gives up the name it got at the
        // start of the drag.
        if (!connected && through_controller && transaction_open_)
            jpatchercontroller_renametransaction_localized(controller_, gensym("removeline"));
    }
    // Kept in a local because the listeners called by abandonPendingLine run before it is needed
    // again.
    const bool from_outlet = connect_from_outlet_;
    // Runs after a successful drop too, since it is what ends the transaction, shows the hidden
    // components again and resets the drag state.
    abandonPendingLine(false);
    if (continuing) {
        object *line = startConnecting(fixed_box, fixed_index, from_outlet);
        if (format)
            format->apply(line);
        // Must follow abandonPendingLine, which clears this flag.
        continued_connection_ = true;
    }
}

// Drops whatever is still pending and returns the canvas to its idle state. With immediate set,
// lines are freed at once and a move of existing lines is cancelled; otherwise they fade out, more
// slowly with Shift held, and the transaction is ended normally.
void PatcherComponent::abandonPendingLine(bool immediate) {
    pending_line_finished_ = true;
    const bool had_lines = !pending_lines_.empty();
    const long duration = immediate                                                  ? 0
                          : juce::ModifierKeys::currentModifiers.isShiftDown() ? 2000
                                                                                     : 125;
    // The list empties before the fades: a line freed at once tells this
    // canvas as it goes.
    std::vector<object *> going;
    going.swap(pending_lines_);
    for (object *line : going) {
        if (duration == 0)
            object_free(line);
        else
            jpatchline_free_animated(line, duration);
    }
    connecting_ = false;
    callListeners([this](PatcherComponentListener &l) { l.mouseConnectEnd(this); });
    if (transaction_open_) {
        jpatchercontroller_setpatcherview(controller_, view_);
        // Cancelling applies only if moved lines were still pending. Moved lines let go over empty
        // canvas take the other branch, so the removal of the old ones stands.
        if (had_lines && move_existing_lines_ && immediate)
            jpatchercontroller_canceltransaction(controller_, 1);
        else
            jpatchercontroller_endtransaction(controller_);
        jpatchercontroller_setpatcherview(controller_, nullptr);
        transaction_open_ = false;
    }
    // Undoes the hiding done by handleDragConnection.
    for (juce::Component *c : hide_layer_->getChildren())
        c->setVisible(true);
    reconnecting_ = move_existing_lines_ = continued_connection_ = false;
    grabbed_box_ = nullptr;
    fan_pitch_ = 0;
}

// Turns a drag on a line's handle into a reconnection. Each selected line attached to the grabbed
// box on the handle's side is replaced by a pending line fixed at its far end. Without Alt the old
// lines are removed; with Alt they stay and the pending ones are copies.
void PatcherComponent::handleDragConnection(const juce::MouseEvent &e) {
    // Only the first drag event sets things up; reconnecting_ stays true until abandonPendingLine
    // clears it.
    if (reconnecting_)
        return;
    for (juce::Component *c : hide_layer_->getChildren())
        if (!c->isMouseButtonDown())
            c->setVisible(false);
    PatchlineHandleComponent *handle = getActivePatchlineHandleComponent();
    if (!handle || !dynamic_cast<PatchlineComponent *>(mouse_near_.getComponent()))
        return;
    const bool outlet_side = handle->getIsOnOutletSide();
    grabbed_box_ = handle->getBox();
    grabbed_index_ = handle->getIndex();
    reconnecting_ = true;
    move_existing_lines_ = !e.mods.isAltDown();
    fan_pitch_ = 0;
    // Cleared before startConnecting, which reads it to choose the straightening threshold.
    segmented_cord_ = false;
    // Opened before any edit, so that removing old lines and completing new ones fall into one
    // undo step. It stays open past this method until abandonPendingLine closes it.
    if (!transaction_open_) {
        jpatchercontroller_begintransaction_localized(
            controller_, gensym(e.mods.isAltDown() ? "dupconnection" : "movelines"));
        transaction_open_ = true;
    }
    double px = 0, py = 0;
    {
        const juce::MouseEvent here = e.getEventRelativeTo(this);
        componentPositionToCanvas(this, here.x, here.y, px, py);
    }
    long count = 0;
    atom *selected = nullptr;
    getSelectedLines(&count, &selected);
    std::vector<atom> removal;
    for (long i = 0; i < count; i++) {
        auto *old = static_cast<object *>(atom_getobj(selected + i));
        // A selected line that does not share the grabbed box on this side stays as it is.
        if ((outlet_side ? jpatchline_get_box1(old) : jpatchline_get_box2(old)) != grabbed_box_)
            continue;
        object *fixed = outlet_side ? jpatchline_get_box2(old) : jpatchline_get_box1(old);
        const long fixed_index =
            outlet_side ? jpatchline_get_inletnum(old) : jpatchline_get_outletnum(old);
        const long dragged =
            outlet_side ? jpatchline_get_outletnum(old) : jpatchline_get_inletnum(old);
        qlong nmid = 0;
        atom *mid = nullptr;
        qlong tap_id = 0, tap_flags = 0;
        bool tap = false;
        if (move_existing_lines_) {
            atom_setattrval(&nmid, &mid, gensym("midpoints"), old);
            if (line_record(old)->l_wiretap) {
                tap = true;
                tap_id = line_record(old)->l_watchpoint_id;
                tap_flags = line_record(old)->l_watchpoint_flags;
            }
            // Old lines are only noted here. They are still read further down, so their removal
            // waits until the loop is done.
            atom a;
            atom_setobj(&a, old);
            removal.push_back(a);
        } else {
            line_selection_->deselectAll();
        }
        Formatting format(old);
        // The pending line grows from the end that stays put: dragging the outlet end means
        // starting from the inlet.
        object *line = startConnecting(fixed, fixed_index, !outlet_side);
        if (line) {
            // Remembers the iolet this line came from, which sets both its place in the fan and
            // the index it is dropped on.
            line_record(line)->l_dragnum = dragged;
            if (PatchlineComponent *c = lineComponentFromLine(line)) {
                // The handle under the pointer passes to the line that replaces the grabbed one,
                // so the drag carries on with it.
                if (grabbed_index_ == dragged)
                    c->movePatchlineHandleComponentToThisLine(handle);
                line_selection_->addToSelection(c);
            }
            if (symbol *type = jpatchline_gettype(old)) {
                atom t;
                atom_setsym(&t, type);
                object_attr_setvalueof(line, gensym("defpaintmethod"), 1, &t);
            }
            // Writing midpoints replaces the loose end that startConnecting inserted, so the
            // pointer position is added again, in front for an outlet drag and behind for an inlet
            // drag. Two old corners, four atoms, become six.
            if (nmid > 0 && mid) {
                std::vector<atom> points;
                atom here[2];
                atom_setfloat(here, px);
                atom_setfloat(here + 1, py);
                if (outlet_side)
                    points.insert(points.end(), here, here + 2);
                points.insert(points.end(), mid, mid + nmid);
                if (!outlet_side)
                    points.insert(points.end(), here, here + 2);
                object_attr_setvalueof(line, gensym("midpoints"), qlong(points.size()),
                                       points.data());
            }
            format.apply(line);
            if (tap)
                object_method(line, gensym("addwiretap"), reinterpret_cast<void *>(tap_id),
                              reinterpret_cast<void *>(tap_flags));
        }
        if (mid)
            sysmem_freeptr(mid);
    }
    if (selected)
        sysmem_freeptr(selected);
    if (!removal.empty())
        jpatchercontroller_removelines(controller_, qlong(removal.size()), removal.data());
    // startConnecting placed each line before its l_dragnum was set, so the ends are laid out
    // again now that the fan offsets are known.
    updatePendingLinesEndpoint(e.getEventRelativeTo(this).getPosition());
}
