/*
** patcherview/canvas/patcher_component_delete.cpp
** Deleting the selection, and extracting a box from the middle of a
** chain: each line entering it is joined to each line leaving it, with
** the entering line's colour and the corners of both, before it goes.
** And the way back in: a lone box dropped with Shift onto a line takes
** the line's place between its two ends.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcher/geometry/patcher_geometry.h"

#include "boxes/base/box_record.h"
#include "boxes/base/jbox_geometry.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

// A line array of the patcher, freed however the scope ends.
struct Lines {
    // Counts the line atoms in the array below; both are filled by lines_of.
    qlong count = 0;
    atom *atoms = nullptr;
    ~Lines() {
        if (atoms)
            sysmem_freeptr(atoms);
    }
    // Does no range check: i must be at least 0 and below count.
    object *at(qlong i) const { return static_cast<object *>(atom_getobj(atoms + i)); }
};

// Fetches the lines entering the box into in and those leaving it into out. Both must arrive
// empty, because their array pointers are overwritten without being freed.
void lines_of(object *patcher, object *box, Lines &in, Lines &out) {
    atom a;
    atom_setobj(&a, box);
    jpatcher_getinletlines(patcher, 1, &a, &in.count, &in.atoms);
    jpatcher_getoutletlines(patcher, 1, &a, &out.count, &out.atoms);
}

// Returns a line's corners as a flat list of x and y atoms, empty if it has none. The array the
// attribute call allocated is freed here, so the caller owns just the vector.
std::vector<atom> midpoints(object *line) {
    qlong n = 0;
    atom *av = nullptr;
    atom_setattrval(&n, &av, gensym("midpoints"), line);
    std::vector<atom> out(av, av + (av ? n : 0));
    if (av)
        sysmem_freeptr(av);
    return out;
}

} // namespace

// Tells whether extractBox may join the box's neighbours directly. Lines must both enter and leave
// it, using only its first inlet and first outlet, and each source must be able to connect to each
// destination.
bool canBoxBeExtracted(object *patcher, object *box) {
    if (!patcher || !box || jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 1)
        return false;
    Lines in, out;
    lines_of(patcher, box, in, out);
    if (in.count < 1 || out.count < 1)
        return false;
    for (qlong i = 0; i < in.count; i++)
        if (jpatchline_get_inletnum(in.at(i)) != 0)
            return false;
    for (qlong j = 0; j < out.count; j++)
        if (jpatchline_get_outletnum(out.at(j)) != 0)
            return false;
    // Tests the pairs extractBox will create: two entering and three leaving lines mean six
    // checks, and one refusal rules out the extraction.
    for (qlong i = 0; i < in.count; i++)
        for (qlong j = 0; j < out.count; j++)
            if (!jbox_outletcanconnecttoinlet(jpatchline_get_box2(out.at(j)),
                                              jpatchline_get_box1(in.at(i)),
                                              jpatchline_get_outletnum(in.at(i)),
                                              jpatchline_get_inletnum(out.at(j))))
                return false;
    return true;
}

// Bridges the box, then removes its old lines, leaving the box itself for the caller to delete. It
// tests nothing, so canBoxBeExtracted must have returned true first, and the caller opens the
// transaction that makes it a single undo step.
void extractBox(object *patcher, object *box) {
    object *c = jpatcher_get_controller(patcher);
    Lines in, out;
    lines_of(patcher, box, in, out);
    symbol *colour = gensym("patchlinecolor"), *corners = gensym("midpoints");
    // Joins every source to every destination, so two entering and three leaving lines give six
    // new ones.
    for (qlong i = 0; i < in.count; i++) {
        object *e = in.at(i);
        object *src = jpatchline_get_box1(e);
        const qlong outlet = jpatchline_get_outletnum(e);
        jrgba rgba{};
        object_attr_getcolor(e, colour, &rgba);
        const qlong inherited = object_attr_getinherited(e, colour);
        const std::vector<atom> before = midpoints(e);
        for (qlong j = 0; j < out.count; j++) {
            object *l = out.at(j);
            object *dst = jpatchline_get_box2(l);
            const qlong inlet = jpatchline_get_inletnum(l);
            const std::vector<atom> after = midpoints(l);
            jpatchercontroller_connectobjects(c, src, outlet, dst, inlet, nullptr);
            // The new line is looked up by its two ends in order to style it. If there is none,
            // the pair is skipped and the others still go ahead.
            object *made = jpatcher_getpatchline(patcher, src, outlet, dst, inlet);
            if (!made)
                continue;
            atom a;
            atom_setobj(&a, made);
            const double v[4] = {rgba.red, rgba.green, rgba.blue, rgba.alpha};
            jpatchercontroller_setcolorattr(c, 1, &a, colour, inherited, v);
            if (!before.empty() || !after.empty()) {
                // Entering corners come first, since points run from source to destination. One
                // corner before and two after make six atoms.
                std::vector<atom> both(before);
                both.insert(both.end(), after.begin(), after.end());
                jpatchercontroller_setattr(c, 1, &a, corners, 0, qlong(both.size()), both.data());
            }
        }
    }
    // The old lines go last because the loops above read their ends, colours and corners.
    if (in.count)
        jpatchercontroller_removelines(c, in.count, in.atoms);
    if (out.count)
        jpatchercontroller_removelines(c, out.count, out.atoms);
}

// Removes the selected boxes and lines. With Shift held, a lone selected box that qualifies is
// extracted, so its neighbours stay connected.
void PatcherComponent::deleteSelection() {
    long nboxes = 0, nlines = 0;
    atom *boxes = nullptr, *lines = nullptr;
    getSelectedBoxes(&nboxes, &boxes, 0, 0);
    getSelectedLines(&nlines, &lines);
    bool open = false;
    // Boxes and lines are removed by separate controller calls, so a mixed selection needs a
    // transaction to be undone in one step.
    if (nboxes > 0 && nlines > 0) {
        jpatchercontroller_begintransaction_localized(controller_, gensym("delete"));
        open = true;
    }
    if (nboxes > 0 && boxes) {
        object *only = nboxes == 1 ? static_cast<object *>(atom_getobj(boxes)) : nullptr;
        // An open transaction here means lines are selected too, and then no extraction takes
        // place.
        if (!open && only && juce::ModifierKeys::currentModifiers.isShiftDown() &&
            canBoxBeExtracted(patcher_, only)) {
            jpatchercontroller_begintransaction_localized(controller_, gensym("extract"));
            open = true;
            extractBox(patcher_, only);
        }
        // Reached after an extraction as well, since extractBox removes only the lines.
        jpatchercontroller_removeobjects(controller_, nboxes, boxes);
    }
    // Lines a box took with it are no longer there to remove.
    if (nlines > 0 && lines) {
        std::vector<atom> left;
        for (long i = 0; i < nlines; i++)
            if (lineComponentFromLine(static_cast<object *>(atom_getobj(lines + i))))
                left.push_back(lines[i]);
        if (!left.empty())
            jpatchercontroller_removelines(controller_, qlong(left.size()), left.data());
    }
    if (open)
        jpatchercontroller_endtransaction(controller_);
    if (boxes)
        sysmem_freeptr(boxes);
    if (lines)
        sysmem_freeptr(lines);
}

// ---- a box dropped onto a line ----

namespace {

// The one selected box, when exactly one is.
BoxComponent *single_selected_box(SelectedComponentSet *selection) {
    // Null also covers a single selected component that is not a box.
    if (!selection || selection->getNumSelected() != 1)
        return nullptr;
    return dynamic_cast<BoxComponent *>(selection->getSelectedItem(0));
}

} // namespace

// Run while a box is dragged, to find a line it could be inserted into. The box must be the only
// one selected, unconnected, and have at least one inlet and one outlet, with Shift held and
// outside presentation mode. A match is remembered for handleDragBoxOverLineMouseUp and
// highlighted.
void PatcherComponent::handleDragBoxOverLineHitTest(const juce::MouseEvent &e) {
    // Clearing first means that each early return below leaves no stale target or highlight
    // behind.
    clearDragBoxOverLineState();
    BoxComponent *component = single_selected_box(box_selection_.get());
    if (!component || !e.mods.isShiftDown() || getPresentation())
        return;
    object *box = component->getBox();
    qlong outgoing = 0, incoming = 0;
    jpatcher_getboxconnectioncounts(patcher_, box, &outgoing, &incoming);
    if (jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 1 || outgoing || incoming)
        return;
    qrect inlet{}, r{};
    if (jbox_ioplacement(box, nullptr, 0, &inlet, nullptr, 0) != QERR_NONE)
        return;
    // The point tested is the centre of the first inlet, not the pointer. With the box at x 100
    // and an inlet at 5 that is 8 wide, it is x 109.
    jbox_get_rect_for_view(box, view_, &r);
    object *line = nullptr;
    qlong segment = 0;
    jpatcher_hittest_line(patcher_, view_, &line, &segment, r.x + inlet.x + inlet.width / 2,
                          r.y + inlet.y + inlet.height / 2);
    // Both halves must be possible: the line's source into the box's inlet 0, and the box's outlet
    // 0 into the line's destination.
    if (!line || !jbox_outletcanconnecttoinlet(box, jpatchline_get_box1(line),
                                               jpatchline_get_outletnum(line), 0) ||
        !jbox_outletcanconnecttoinlet(jpatchline_get_box2(line), box, 0,
                                      jpatchline_get_inletnum(line)))
        return;
    PatchlineComponent *lc = lineComponentFromLine(line);
    if (!lc)
        return;
    drag_line_ = lc;
    drag_line_active_ = true;
    drag_line_segment_ = int(segment);
    lc->hiliteConnectedInletAndOutlet(true);
    lc->setMouseIsOver(true);
    component->setHilitedInletOutlet(0, false);
    component->setHilitedInletOutlet(0, true);
}

PatchlineComponent *PatcherComponent::getDragBoxOverLine() const { return drag_line_.getComponent(); }

// Takes back the highlights set by the hit test and forgets the target line. Calling it with no
// target is harmless.
void PatcherComponent::clearDragBoxOverLineState() {
    PatchlineComponent *lc = drag_line_.getComponent();
    // The line's component may have gone since the hit test. The flag still records that the box
    // was highlighted, so its highlights are removed even then.
    if (!lc && !drag_line_active_)
        return;
    if (BoxComponent *component = single_selected_box(box_selection_.get())) {
        component->setHilitedInletOutlet(-1, false);
        component->setHilitedInletOutlet(-1, true);
    }
    if (lc) {
        lc->hiliteConnectedInletAndOutlet(false);
        lc->setMouseIsOver(false);
    }
    drag_line_ = nullptr;
    drag_line_active_ = false;
}

// Completes the insertion: the remembered line is replaced by one into the box and one out of it,
// both carrying its colour and sharing its corners. Returns false, with nothing changed in the
// patcher, when there is no target line or no single selected box.
bool PatcherComponent::handleDragBoxOverLineMouseUp() {
    PatchlineComponent *lc = drag_line_.getComponent();
    BoxComponent *component = single_selected_box(box_selection_.get());
    if (!lc || !component) {
        clearDragBoxOverLineState();
        return false;
    }
    object *line = lc->getObject();
    object *box = component->getBox();
    // The ends, colour and corners are all read before the line is removed, because the new lines
    // are built from them.
    object *src = jpatchline_get_box1(line), *dst = jpatchline_get_box2(line);
    const qlong outlet = jpatchline_get_outletnum(line), inlet = jpatchline_get_inletnum(line);
    const int segment = drag_line_segment_;
    clearDragBoxOverLineState();
    symbol *colour = gensym("patchlinecolor"), *corners = gensym("midpoints");
    jrgba rgba{};
    object_attr_getcolor(line, colour, &rgba);
    const qlong inherited = object_attr_getinherited(line, colour);
    const std::vector<atom> points = midpoints(line);
    atom a;
    atom_setobj(&a, line);
    object *c = controller_;
    jpatchercontroller_removelines(c, 1, &a);
    jpatchercontroller_connectobjects(c, src, outlet, box, 0, nullptr);
    jpatchercontroller_connectobjects(c, box, 0, dst, inlet, nullptr);
    object *made[2] = {jpatcher_getpatchline(patcher_, src, outlet, box, 0),
                       jpatcher_getpatchline(patcher_, box, 0, dst, inlet)};
    const double v[4] = {rgba.red, rgba.green, rgba.blue, rgba.alpha};
    // Corners before the segment the box landed on stay upstream.
    const size_t split = std::min(points.size(), size_t(std::max(segment, 0)) * 2);
    // Segments are counted in corners and each corner is two atoms. With three corners and segment
    // 2, the split is at atom 4: two corners go to the line entering the box and one to the line
    // leaving it. The split is capped at the list's size, so a large segment leaves the second
    // part empty.
    const std::vector<atom> parts[2] = {{points.begin(), points.begin() + long(split)},
                                        {points.begin() + long(split), points.end()}};
    // Each half is styled on its own, so a connection that was not made does not stop the other
    // from getting its colour and corners.
    for (int i = 0; i < 2; i++) {
        if (!made[i])
            continue;
        atom m;
        atom_setobj(&m, made[i]);
        jpatchercontroller_setcolorattr(c, 1, &m, colour, inherited, v);
        if (!parts[i].empty())
            jpatchercontroller_setattr(c, 1, &m, corners, 0, qlong(parts[i].size()),
                                       const_cast<atom *>(parts[i].data()));
    }
    return true;
}
