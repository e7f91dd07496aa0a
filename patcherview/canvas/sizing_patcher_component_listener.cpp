/*
** patcherview/canvas/sizing_patcher_component_listener.cpp
** Box snapping while boxes move or resize. One snap step, in canvas
** units of the display shown:
**   x: a straight connection to a box outside the set, else the left
**      edge (or the centre) on another box's, else the right edge, else
**      beside a neighbour within 10 units, the snap margin away;
**   y: the same with top, centre and bottom (no connections);
**   the grid for an axis nothing else took.
** A move keeps the size, so both edges of an axis go by one amount. The
** change is applied only to pointer gestures: arrow keys move by exact
** steps and only show what they line up with.
*/
#include "patcherview/canvas/sizing_patcher_component_listener.h"

#include "patcherview/canvas/canvas_clue.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/overlays/alignment_guide_component.h"

#include "boxes/base/box_record.h"
#include "boxes/base/jbox_rects.h"
#include "graphics/bubbles/my_bubble_message_component.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kNearDistance = 10;

symbol *rect_name(bool presentation) {
    return gensym(presentation ? "presentation_rect" : "patching_rect");
}

// The preference is read afresh at each call, so a begin, a read-out and an end within one gesture
// each go by its value at that moment.
bool layout_bubbles() { return preferences_getlong("layoutbubbles") != 0; }

// Holds an atom array filled in through its address and frees it on whichever return path is
// taken. Do not copy it: a copy would hold the same pointer and free it a second time.
struct OwnedAtoms {
    long count = 0;
    atom *atoms = nullptr;
    ~OwnedAtoms() {
        if (atoms)
            sysmem_freeptr(atoms);
    }
};

// A missing component or an unset property counts as 0, so a change worked out from it is then the
// whole coordinate or size.
double start_property(BoxComponent *c, const juce::Identifier &name) {
    return c ? double(c->getProperties().getWithDefault(name, 0.0)) : 0.0;
}

// What one axis of a snap found: the box it lined up with and where the
// guide goes.
struct AxisSnap {
    // Null while nothing on this axis has lined up. The guide value then means nothing.
    object *box = nullptr;
    double guide = 0;
};

} // namespace

SizingPatcherComponentListener::SizingPatcherComponentListener(PatcherComponent *canvas,
                                                               int guideDelay)
    : canvas_(canvas), guide_delay_(guideDelay) {}

// The bubble is told to fade out and delete itself, while the guides go at once without a fade.
SizingPatcherComponentListener::~SizingPatcherComponentListener() {
    stopTimer();
    freeAssistanceComponent();
    freeAlignmentGuides(false);
}

// The safe pointer turns null when the bubble is deleted elsewhere, so callers test the result
// each time instead of keeping it.
MyBubbleMessageComponent *SizingPatcherComponentListener::getBubble() const {
    return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
}

// Even modes are corners and name two edges, odd modes are sides and name one. Mode 2 gives top
// and right, 2 | 4 = 6. A mode outside 0 to 7 gives 0, and snapBoxes then puts all four edges
// back.
int SizingPatcherComponentListener::edgesForSizingMode(int m) {
    int edges = 0;
    if (m == 0 || m == 6 || m == 7)
        edges |= EdgeLeft;
    if (m == 0 || m == 1 || m == 2)
        edges |= EdgeTop;
    if (m == 2 || m == 3 || m == 4)
        edges |= EdgeRight;
    if (m == 4 || m == 5 || m == 6)
        edges |= EdgeBottom;
    return edges;
}

// ---- gestures ----

void SizingPatcherComponentListener::moveBoxBegin(PatcherComponent *, bool flag) {
    // A timer left from an arrow-key move would otherwise fire during this gesture and take away
    // its guides.
    stopTimer();
    freeAlignmentGuides(false);
    moving_ = true;
    // This flag decides how the later steps behave: the snap tolerance, whether a snap is written
    // to the boxes, and whether the guides fade at once or after the delay.
    gesture_ = flag;
    if (layout_bubbles())
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::sizeBoxBegin(PatcherComponent *, bool flag) {
    stopTimer();
    freeAlignmentGuides(false);
    sizing_ = true;
    gesture_ = flag;
    if (layout_bubbles())
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::endGesture() {
    if (layout_bubbles())
        freeAssistanceComponent();
    else
        canvas_clue_clear();
    // After a pointer gesture the guides fade right away. After an arrow key they stay for
    // guide_delay_ ms, and the next begin stops that timer, so repeated key presses do not lose
    // their guides midway.
    if (gesture_)
        freeAlignmentGuides(true);
    else
        startTimer(guide_delay_);
}

void SizingPatcherComponentListener::moveBoxEnd(PatcherComponent *) {
    endGesture();
    moving_ = false;
}

void SizingPatcherComponentListener::sizeBoxEnd(PatcherComponent *) {
    endGesture();
    sizing_ = false;
}

void SizingPatcherComponentListener::sizeOpenRectBegin(PatcherComponent *) {
    if (layout_bubbles())
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::sizeOpenRectEnd(PatcherComponent *) {
    if (layout_bubbles())
        freeAssistanceComponent();
    else
        canvas_clue_clear();
}

void SizingPatcherComponentListener::timerCallback() {
    // A juce::Timer repeats until it is stopped; stopping it here makes it fire once.
    stopTimer();
    freeAlignmentGuides(true);
}

// ---- read-outs ----

void SizingPatcherComponentListener::showReadout(PatcherComponent *pc, const qrect &span,
                                                 const char *text, const char *title) {
    // Without a live bubble, for instance when the preference was turned on in the middle of a
    // gesture, the text goes to the clue window. The title is used only there.
    if (layout_bubbles() && getBubble())
        showAt(pc, &span, text);
    else
        canvas_clue_write(str_tr(title), text);
}

// Picks one reference box, lets snapBoxes adjust the whole set by that box, then reads the
// rectangles again so that the figures shown include the snap.
void SizingPatcherComponentListener::movedBox(PatcherComponent *pc) {
    OwnedAtoms boxes;
    if (pc->getCurrentBoxes(&boxes.count, &boxes.atoms) != 0 || boxes.count == 0)
        return;
    object *patcher = pc->getPatcher(), *view = pc->getPatcherView();
    qrect span = {0, 0, 0, 0};
    jpatcher_boxspan(patcher, view, boxes.count, boxes.atoms, &span);
    object *reference = nullptr;
    // With the pointer, the reference is the box near the mouse if it is selected, else the one of
    // the moving boxes that jpatcher_nearestbox finds for the span's top left corner. Arrow keys
    // have no pointer position to go by and use the first box.
    if (gesture_) {
        auto *near = dynamic_cast<BoxComponent *>(pc->getMouseNearComponent());
        if (!near)
            return;
        if (pc->isBoxSelected(near->getBox()))
            reference = near->getBox();
        else
            jpatcher_nearestbox(patcher, view, boxes.count, boxes.atoms, &reference, span.x,
                                span.y);
    } else {
        reference = static_cast<object *>(atom_getobj(boxes.atoms));
    }
    if (!reference)
        return;
    snapBoxes(pc, boxes.count, boxes.atoms, reference, EdgeLeft | EdgeTop | EdgeMove);
    // Arrow keys get their guides from snapBoxes but no read-out.
    if (!gesture_)
        return;
    qrect r = {0, 0, 0, 0};
    jbox_get_rect_for_sym(reference, rect_name(pc->getPresentation()), &r);
    BoxComponent *c = pc->boxComponentFromBox(reference);
    // The conversion drops the fraction toward zero: a box that started at 100 and stands at 112.6
    // shows a change of 12, and one at 99.4 shows 0.
    const int dx = int(r.x - start_property(c, PatcherComponent::PROP_START_X));
    const int dy = int(r.y - start_property(c, PatcherComponent::PROP_START_Y));
    char text[512];
    if (boxes.count == 1) {
        symbol *d = object_attr_getsym(reference, gensym("description"));
        // A description too long for the buffer is cut by snprintf, which still ends the text with
        // a null.
        std::snprintf(text, sizeof text, "%s\nΔx: %d Δy: %d, x: %d y: %d",
                      d ? d->name : "", dx, dy, int(r.x), int(r.y));
    } else {
        std::snprintf(text, sizeof text, "Δx: %d Δy: %d", dx, dy);
    }
    // The span is taken again because the snap may have moved the boxes since the first call.
    jpatcher_boxspan(patcher, view, boxes.count, boxes.atoms, &span);
    showReadout(pc, span, text, boxes.count == 1 ? "Move Object" : "Move Objects");
}

// The box near the pointer steers the snap, but the figures come from the first box of the set. As
// in movedBox, they are read after the snap.
void SizingPatcherComponentListener::sizedBox(PatcherComponent *pc) {
    OwnedAtoms boxes;
    if (pc->getCurrentBoxes(&boxes.count, &boxes.atoms) != 0 || boxes.count == 0)
        return;
    auto *near = dynamic_cast<BoxComponent *>(pc->getMouseNearComponent());
    if (!near)
        return;
    object *patcher = pc->getPatcher(), *view = pc->getPatcherView();
    snapBoxes(pc, boxes.count, boxes.atoms, near->getBox(), edgesForSizingMode(pc->getSizingMode()));
    auto *first = static_cast<object *>(atom_getobj(boxes.atoms));
    qrect r = {0, 0, 0, 0};
    jbox_get_rect_for_sym(first, rect_name(pc->getPresentation()), &r);
    BoxComponent *c = pc->boxComponentFromBox(first);
    const int dw = int(r.width - start_property(c, PatcherComponent::PROP_START_WIDTH));
    const int dh = int(r.height - start_property(c, PatcherComponent::PROP_START_HEIGHT));
    char text[512];
    if (boxes.count == 1) {
        symbol *ds = object_attr_getsym(first, gensym("description"));
        const char *d = ds ? ds->name : "";
        // A box that does not grow freely both ways shows no height change of its own, only the
        // resulting height.
        if (jbox_get_growboth(first))
            std::snprintf(text, sizeof text, "%s\nΔw: %d Δh: %d, w: %d h: %d", d, dw, dh,
                          int(r.width), int(r.height));
        else
            std::snprintf(text, sizeof text, "%s\nΔw: %d, w: %d h: %d", d, dw, int(r.width),
                          int(r.height));
    } else {
        std::snprintf(text, sizeof text, "Δw: %d Δh: %d", dw, dh);
    }
    qrect span = {0, 0, 0, 0};
    jpatcher_boxspan(patcher, view, boxes.count, boxes.atoms, &span);
    showReadout(pc, span, text, boxes.count == 1 ? "Size Object" : "Size Objects");
}

void SizingPatcherComponentListener::sizedOpenRect(PatcherComponent *pc) {
    bool width = false, height = false, device = false;
    qrect start = {0, 0, 0, 0};
    pc->getOpenRectGesture(width, height, device, start);
    qrect open = {0, 0, 0, 0};
    object_attr_get_rect(pc->getPatcher(), gensym("openrect"), &open);
    // For a device the width comes from its own attribute; the height is the open rectangle's in
    // both cases.
    const int w = int(device ? object_attr_getfloat(pc->getPatcher(), gensym("devicewidth"))
                             : open.width);
    const int h = int(open.height);
    const int w0 = int(start.width), h0 = int(start.height);
    char text[512];
    // The order of the tests matters: a drag of both dimensions must be caught before the two
    // width cases, and the device case before plain width. What is left is a drag of the height
    // alone.
    if (width && height)
        std::snprintf(text, sizeof text, "Δw: %d Δh: %d, w: %d h: %d", w - w0, h - h0, w, h);
    else if (width && device)
        std::snprintf(text, sizeof text, "Δw: %d, w: %d", w - w0, w);
    else if (width)
        std::snprintf(text, sizeof text, "Δw: %d, w: %d h: %d", w - w0, w, h);
    else
        std::snprintf(text, sizeof text, "Δh: %d, w: %d h: %d", h - h0, w, h);
    // A 640 by 480 window gives the area 540, 380, 100, 100. A dimension under 100 starts at 0 and
    // is used whole, so a width of 60 gives x 0 and width 60.
    if (layout_bubbles() && getBubble()) {
        // The window's lower-right corner, where the pointer is.
        const qrect corner = {w > 100 ? double(w - 100) : 0, h > 100 ? double(h - 100) : 0,
                              double(std::min(w, 100)), double(std::min(h, 100))};
        showAt(pc, &corner, text);
    } else {
        canvas_clue_write(str_tr("Initial Window Size"), text);
    }
}

// ---- the bubble and the guides ----

void SizingPatcherComponentListener::makeAssistanceComponent() {
    // An older bubble is deleted at once, without a fade, so this listener never has two on screen
    // in use. The safe pointer does not own the bubble, so dropping it alone would leave the old
    // one on the desktop.
    if (auto *old = bubble_.getComponent())
        delete old;
    auto *bubble = new MyBubbleMessageComponent;
    bubble->setFadeTimes(0, 0);
    bubble->addToDesktop(MyBubbleComponent::kDesktopFlags);
    bubble_ = bubble;
}

void SizingPatcherComponentListener::freeAssistanceComponent() {
    // The bubble deletes itself when its fade is over. The pointer is cleared now, so a read-out
    // that comes during the fade does not write into it.
    if (auto *bubble = getBubble())
        bubble->fadeOutAndDelete();
    bubble_ = nullptr;
}

void SizingPatcherComponentListener::showAt(PatcherComponent *pc, const qrect *area,
                                            const char *text) {
    MyBubbleMessageComponent *bubble = getBubble();
    if (!bubble || !area)
        return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Both corners are converted, so the size is measured on screen rather than in canvas units.
    // The target is then 10 wider on each side: corners 50 apart give a width of 70.
    pc->canvasToScreen(area->x, area->y, x1, y1);
    pc->canvasToScreen(area->x + area->width, area->y + area->height, x2, y2);
    const juce::Rectangle<int> target(x1 - 10, y1 - 10, std::max(0, x2 - x1 + 20),
                                      std::max(0, y2 - y1 + 20));
    bubble->showAt(target, juce::String::fromUTF8(text));
}

void SizingPatcherComponentListener::freeAlignmentGuides(bool fade) {
    for (auto *guide : {&horizontal_, &vertical_}) {
        if (!*guide)
            continue;
        if (fade && (*guide)->isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut(guide->get(),
                                                               int(PatcherComponent::s_boxfadetime));
        guide->reset();
    }
}

// On each early return the count is 0 and the array null, so the caller has nothing to free. The
// array comes from jpatcher_getboxes and is then narrowed in place to the boxes that meet the
// grown rectangle.
void SizingPatcherComponentListener::getNearBoxes(object *patcher, bool presentation, object *box,
                                                  long *count, atom **boxes) {
    *count = 0;
    *boxes = nullptr;
    symbol *name = rect_name(presentation);
    qrect r;
    if (jbox_get_rect_for_sym(box, name, &r) != 0)
        return;
    const qrect grown = {r.x - kNearDistance, r.y - kNearDistance, r.width + 2 * kNearDistance,
                         r.height + 2 * kNearDistance};
    qlong n = 0;
    atom *all = nullptr;
    if (jpatcher_getboxes(patcher, &n, &all) != 0 || !all)
        return;
    jpatcher_rectintersectsboxrect(patcher, &grown, name, &n, all);
    *count = long(n);
    *boxes = all;
}

// ---- snapping ----

void SizingPatcherComponentListener::snapBoxes(PatcherComponent *pc, long count, atom *boxes,
                                               object *reference, int edges) {
    if (count <= 0 || !boxes || !reference)
        return;
    // This comes before the settings are looked at, so guides from the previous step vanish even
    // when snapping has been turned off in between.
    freeAlignmentGuides(false);
    bool grid = false, objects = false;
    pc->getEffectiveSnapSettings(grid, objects);
    if (!grid && !objects)
        return;
    object *patcher = pc->getPatcher(), *view = pc->getPatcherView();
    const bool presentation = pc->getPresentation();
    symbol *name = rect_name(presentation);
    qrect r;
    if (jbox_get_rect_for_sym(reference, name, &r) != 0)
        return;
    const bool moving = (edges & EdgeMove) != 0;
    // A pointer may be up to 3 units off and still be pulled in. Arrow keys get 0, so their guides
    // appear only for an exact line-up.
    const double tolerance = gesture_ ? 3 : 0;
    const double margin = double(PatcherComponent::s_boxsnapmargin);
    double L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
    AxisSnap sx, sy;
    OwnedAtoms near;
    // The neighbours are fetched at most once, and only if an axis gets as far as needing them.
    // Both axes then share the list, which is freed when snapBoxes returns.
    bool near_done = false;
    auto near_boxes = [&]() {
        if (!near_done)
            getNearBoxes(patcher, presentation, reference, &near.count, &near.atoms);
        near_done = true;
    };
    // kind: 1 left, 2 top, 3 right, 4 bottom, 5 vertical centre, 6
    // horizontal centre; the candidates are every box without a list.
    auto snap = [&](double &x, double &y, long n, atom *candidates, long kind) {
        return jpatcher_snappointtoobject(patcher, view, &x, &y, n, candidates, tolerance, count,
                                          boxes, kind);
    };
    // A connection of -1 means none was found. An index from 0 up is the inlet or outlet of the
    // reference that lined up.
    qlong connection = -1, destination = 0;
    double own_x = 0, own_y = 0, far_x = 0, far_y = 0;
    // One axis in the order users expect: the leading edge, else the
    // centre; the trailing edge; then a neighbour at the snap margin. `lo`
    // and `hi` are the axis's edges, `across_lo` and `across_hi` the other
    // axis's; a move shifts both edges by one amount.
    auto snapAxis = [&](bool horizontal, double &lo, double &hi, double across_lo,
                        double across_hi, AxisSnap &s, bool done, bool leading) {
        const long lead_kind = horizontal ? 1 : 2, trail_kind = horizontal ? 3 : 4;
        const long centre_kind = horizontal ? 6 : 5;
        // Lets the code below speak of one axis only: it puts the coordinate being snapped in x or
        // y as the axis requires, and hands back the snapped one. The result in out is to be used
        // only if a box came back.
        auto at = [&](double along, double across, long n, atom *candidates, long kind,
                      double &out) {
            double x = horizontal ? along : across, y = horizontal ? across : along;
            object *box = snap(x, y, n, candidates, kind);
            out = horizontal ? x : y;
            return box;
        };
        double v = 0;
        if (!done && leading) {
            if ((s.box = at(lo, across_lo, 0, nullptr, lead_kind, v))) {
                lo = s.guide = v;
            } else {
                const double centre = (lo + hi) / 2;
                // In a move, shifting lo by the centre's error brings the centre into line. With
                // edges at 100 and 140 the centre is 120; a match at 122 takes lo to 102, and the
                // guide stands at 122.
                if ((s.box = at(centre, (across_lo + across_hi) / 2, 0, nullptr, centre_kind, v))) {
                    lo += v - centre;
                    s.guide = v;
                }
            }
            done = s.box != nullptr;
        }
        if (!done && (s.box = at(hi, across_hi, 0, nullptr, trail_kind, v))) {
            s.guide = v;
            // In a move only lo is changed, as the shift is read from the leading edge later. With
            // hi at 200 and a match at 202, lo goes from 100 to 102. When sizing, hi itself goes
            // to the match.
            if (moving)
                lo += v - hi;
            else
                hi = v;
            done = true;
        }
        if (done)
            return;
        near_boxes();
        // Leading edge against a neighbour's trailing edge, then the reverse. The guide stays on
        // the neighbour's edge while the box stops the margin away: with an edge at 100 and a
        // margin of 5, lo becomes 105.
        if (near.count > 0 && (s.box = at(lo, across_lo, near.count, near.atoms, trail_kind, v))) {
            s.guide = v;
            lo = v + margin;
        } else if ((s.box = at(hi, across_hi, near.count, near.count > 0 ? near.atoms : nullptr,
                               lead_kind, v))) {
            s.guide = v;
            if (moving)
                lo += v - margin - hi;
            else
                hi = v - margin;
        }
    };

    if (objects) {
        bool x_done = false;
        // Connections are tried only in the patching view, and before the boxes, so a match here
        // keeps the x axis from the edge tests.
        if (!presentation) {
            jpatcher_snapobjecttoconnection(patcher, reference, count, boxes,
                                            (edges & EdgeRight) ? 3 : 1, moving ? 1 : 0,
                                            tolerance, &connection, &own_x, &own_y, &destination,
                                            &far_x, &far_y);
            if (connection >= 0) {
                const double d = far_x - own_x;
                const qlong k = destination ? jbox_numinlets(reference) : jbox_numoutlets(reference);
                // A move shifts the box by the full distance. Sizing must allow for inlets and
                // outlets being spread over the width: with 3 outlets, moving the middle one by 4
                // takes 4 * 2 / 1 = 8 on the right edge. The first one does not follow the right
                // edge and the last does not follow the left, and the tests on the index also keep
                // the divisor above zero.
                if (moving)
                    L += d;
                else if ((edges & EdgeRight) && connection > 0)
                    R += d * double(k - 1) / double(connection);
                else if (k - 1 - connection > 0)
                    L += d * double(k - 1) / double(k - 1 - connection);
                x_done = true;
            }
        }
        snapAxis(true, L, R, T, B, sx, x_done, (edges & EdgeLeft) != 0);
        // Runs after x, so the positions across are those the x pass has just left in L and R.
        snapAxis(false, T, B, L, R, sy, false, (edges & EdgeTop) != 0);
    }

    if (grid) {
        // An axis already taken by a box, or by a connection for x, is kept off the grid, which
        // would pull it out of line again.
        const bool free_x = !sx.box && connection < 0, free_y = !sy.box;
        double x1 = L, y1 = T, x2 = R, y2 = B;
        jpatcher_snappointtogrid(patcher, &x1, &y1);
        jpatcher_snappointtogrid(patcher, &x2, &y2);
        if (free_x) {
            L = x1;
            R = x2;
        }
        if (free_y) {
            T = y1;
            B = y2;
        }
    }

    // Edges the caller did not name go back to where they were, whatever a snap or the grid did to
    // them. Sizing by the right side, for example, must leave L, T and B alone although the grid
    // has moved them.
    if (!(edges & EdgeLeft))
        L = r.x;
    if (!(edges & EdgeTop))
        T = r.y;
    if (!(edges & EdgeRight))
        R = r.x + r.width;
    if (!(edges & EdgeBottom))
        B = r.y + r.height;
    double dL = L - r.x, dT = T - r.y, dR = R - (r.x + r.width), dB = B - (r.y + r.height);
    // The edge with the larger change sets the shift for both. For movedBox the right and bottom
    // have just been put back, so dR is 0: with dL at -3 the test 0 >= 3 fails and both become -3.
    if (moving) {
        const double h = dR >= std::fabs(dL) ? dR : dL;
        const double v = dB >= std::fabs(dT) ? dB : dT;
        dL = dR = h;
        dT = dB = v;
    }

    // Guides, against the reference as it will stand.
    const qrect after = {r.x + dL, r.y + dT, r.width + dR - dL, r.height + dB - dT};
    symbol *guide_name = name;
    auto other_rect = [&](object *box, qrect &o) {
        return jbox_get_rect_for_sym(box, guide_name, &o) == 0;
    };
    // The guide runs between the two ends of the connection. The reference's end was measured
    // before the snap, so dT is added to it.
    if (connection >= 0) {
        const double own = own_y + dT;
        const double top = std::min(own, far_y), bottom = std::max(own, far_y);
        const double gap = bottom - top;
        // Shortens the guide at both ends but leaves it 6 long where there is room: a gap of 10 is
        // cut by 2 at each end, a gap of 14 by 4. Below 6 nothing is cut.
        const double cut = gap < 14 ? std::max(0.0, (gap - 6) / 2) : 4;
        // Two ends at the same height leave no length to draw, and no guide is made.
        if (bottom - cut > top + cut)
            vertical_ = std::make_unique<AlignmentGuideComponent>(
                pc, juce::Point<double>(far_x + 4, top + cut),
                juce::Point<double>(far_x + 4, bottom - cut));
    } else if (qrect o; sx.box && other_rect(sx.box, o)) {
        vertical_ = std::make_unique<AlignmentGuideComponent>(
            pc, juce::Point<double>(sx.guide, std::min(after.y, o.y)),
            juce::Point<double>(sx.guide, std::max(after.y + after.height, o.y + o.height)));
    }
    if (qrect o; sy.box && other_rect(sy.box, o))
        horizontal_ = std::make_unique<AlignmentGuideComponent>(
            pc, juce::Point<double>(std::min(after.x, o.x), sy.guide),
            juce::Point<double>(std::max(after.x + after.width, o.x + o.width), sy.guide));

    // The guides are in place by now, so an arrow key stops here with nothing written. A move
    // counts each shift twice, in dL and dR or dT and dB: a shift of 0.2 adds up to 0.4 and is
    // dropped, one of 0.3 is applied.
    if (!gesture_ || std::fabs(dL) + std::fabs(dT) + std::fabs(dR) + std::fabs(dB) <= 0.5)
        return;
    const double dW = dR - dL, dH = dB - dT;
    // Each box of the set gets the changes worked out for the reference, not a snap of its own, so
    // the boxes keep their places relative to each other in a move.
    for (long i = 0; i < count; i++) {
        auto *box = static_cast<object *>(atom_getobj(boxes + i));
        qrect b;
        // A box without a rectangle of this kind is passed over and the others still change.
        if (!box || jbox_get_rect_for_sym(box, name, &b) != 0)
            continue;
        b.x += dL;
        b.y += dT;
        // In a move dW and dH are both 0, so these cases leave the sizes as they are.
        if (!jbox_get_nogrow(box)) {
            if (jbox_get_growboth(box)) {
                b.width += dW;
                b.height += dH;
            } else if (jbox_get_growy(box)) {
                const double w = b.width, h = b.height;
                // Keeps the proportions, with the larger change leading. A box of 100 by 50 with
                // dW 20 and dH 4 becomes 120 wide and 50 * 120 / 100 = 60 high. A zero side is not
                // divided by, and the other dimension then stays.
                if (std::fabs(dH) < std::fabs(dW)) {
                    b.width = w + dW;
                    if (w > 0)
                        b.height = h * b.width / w;
                } else {
                    b.height = h + dH;
                    if (h > 0)
                        b.width = w * b.height / h;
                }
            } else {
                // The remaining boxes take the width only; a height change is ignored.
                b.width += dW;
            }
        }
        BoxComponent *c = pc->boxComponentFromBox(box);
        // A font size stored on the component at the start marks a gesture that scales the text,
        // so the rectangle has to be set through the call that scales the font as well.
        if (c && c->getProperties().contains(PatcherComponent::PROP_START_FONTSIZE))
            jbox_setrect_scalefontsize(box, name, &b);
        else
            jbox_set_rect_for_sym(box, name, &b);
    }
}
