/*
** patcher/geometry/box_filters.cpp
** The filter loop and the filters that run through it: a candidate list
** of boxes is compacted in place, so the editor can chain filters on
** every pointer move without allocating.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cmath>

using namespace qor;

namespace {

// The address of the count is checked here, not its value, so an empty list is still valid input.
bool args_ok(object *p, const void *context, const qlong *count, const atom *atoms) {
    return patcher_record(p) && context && count && atoms;
}

// Shared entry of the public filters: it checks the arguments, treats an empty list as success
// without calling the selector, and leaves the compaction to jpatcher_apply_selector.
qerr run(object *p, jpatcher_selectorfn fn, void *context, qlong *count, atom *atoms) {
    if (!args_ok(p, context, count, atoms))
        return QERR_GENERIC;
    if (*count <= 0)
        return QERR_NONE;
    return jpatcher_apply_selector(nullptr, fn, context, count, atoms);
}

// Without the connection hook nothing can join, so the filters built on this empty the list.
// Callers pass -1 for the outlet or inlet they leave open.
bool can_join(object *dst, object *src, qlong outlet, qlong inlet) {
    GeometryHooks &h = geometry_hooks();
    return h.box_outletcanconnecttoinlet && h.box_outletcanconnecttoinlet(dst, src, outlet, inlet);
}

// Strictly on the same side of the line through l0 and l1.
bool same_side(const qpt &a, const qpt &b, const qpt &l0, const qpt &l1) {
    const double dx = l1.x - l0.x;
    const double dy = l1.y - l0.y;
    // The sign of the cross product tells the side. With l0 (0,0) and l1 (10,0), point (3,4) gives
    // 40 and (5,-2) gives -20, so they lie on different sides. A point on the line gives 0 and
    // fails both tests.
    const double sa = dx * (a.y - l0.y) - dy * (a.x - l0.x);
    const double sb = dx * (b.y - l0.y) - dy * (b.x - l0.x);
    return (sa > 0 && sb > 0) || (sa < 0 && sb < 0);
}

enum class Edge { left, top, right, bottom, vcenter, hcenter };

// Compares one edge or centre line of the box with the pointer. The tolerance is inclusive: a left
// edge at 100 with x 103 and tolerance 3 is near. A box without the rectangle is not near.
qlong edge_near(object *box, void *context, Edge edge) {
    auto *c = static_cast<jpatcher_edgecontext *>(context);
    qrect r;
    if (!geometry_box_rect(box, c->attr, &r))
        return 0;
    // The target starts as y, which the top, bottom and vcenter cases keep; the other three
    // replace it with x.
    double value = 0, target = c->y;
    switch (edge) {
    case Edge::left:
        value = r.x, target = c->x;
        break;
    case Edge::right:
        value = rect_right(r), target = c->x;
        break;
    case Edge::hcenter:
        value = r.x + r.width / 2, target = c->x;
        break;
    case Edge::top:
        value = r.y;
        break;
    case Edge::bottom:
        value = rect_bottom(r);
        break;
    case Edge::vcenter:
        value = r.y + r.height / 2;
        break;
    }
    return std::fabs(value - target) <= c->tolerance;
}

// The attribute's value against the test atoms; op 1 turns negate over.
bool query_matches(const jpatcher_queryattrcontext *c, qlong argc, const atom *argv,
                   qlong *negate) {
    // A different number of atoms is a plain mismatch, so with negate set such a box is kept.
    if (argc != c->testcount)
        return false;
    switch (c->op) {
    case 0:
        // Equality needs the same atom type as well as the same value: a long 1 does not match a
        // float 1.0.
        for (qlong i = 0; i < argc; i++)
            if (argv[i].a_type != c->test[i].a_type || argv[i].a_w.w_long != c->test[i].a_w.w_long)
                return false;
        return true;
    case 1:
    case -1:
        // Both ops test "less than"; op 1 gets "at least" by inverting the outcome. With test
        // value 5 and negate 0, negate becomes 1: a value of 5 gives false, which differs from 1,
        // so the box stays, while 4 gives true and goes.
        if (c->op == 1)
            *negate = !*negate;
        if (argc != 1) {
            error("jpatcher_queryattr: can't test array attr in this way");
            return false;
        }
        // The type of the attribute's own value decides how both sides are read, so a long
        // attribute compares the test atom as a long too.
        if (argv->a_type == ATOM_FLOAT)
            return atom_getfloat(argv) < atom_getfloat(c->test);
        if (argv->a_type == ATOM_LONG)
            return atom_getlong(argv) < atom_getlong(c->test);
        error("jpatcher_queryattr: not meaningful on this data type");
        return false;
    default:
        error("jpatcher_queryattr: unknown attr_op");
        return false;
    }
}

} // namespace

extern "C" {

// Compacts the list in place and keeps its order. The write index never passes the read index, so
// no unread atom is overwritten. From A, B, C with B refused, the list becomes A, C with a count
// of 2; the third slot still holds its old atom and must not be read.
qerr jpatcher_apply_selector(void *, jpatcher_selectorfn fn, void *context, qlong *count,
                             atom *atoms) {
    if (!fn || !count || !atoms)
        return QERR_GENERIC;
    qlong kept = 0;
    for (qlong i = 0; i < *count; i++) {
        object *box = atom_box(atoms + i);
        // Atoms that yield no box are dropped before the selector runs, so selectors reached
        // through this loop may rely on a non-null box.
        if (box && fn(box, context))
            atoms[kept++] = atoms[i];
    }
    *count = kept;
    return QERR_NONE;
}

// A box that lacks the rectangle named by the attribute is dropped, as in the point test below.
qlong jpatcher_rectintersectsboxrect_selector(object *box, void *context) {
    auto *c = static_cast<jpatcher_rectcontext *>(context);
    qrect r;
    return geometry_box_rect(box, c->attr, &r) && rects_intersect(r, c->rect);
}

qlong jpatcher_ptintersectsboxrect_selector(object *box, void *context) {
    auto *c = static_cast<jpatcher_ptcontext *>(context);
    qrect r;
    return geometry_box_rect(box, c->attr, &r) && rect_contains(r, c->pt.x, c->pt.y);
}

// The candidate is the receiving end here: the context holds the source box and its outlet index.
qlong jpatcher_outletcanconnect_selector(object *box, void *context) {
    auto *c = static_cast<jpatcher_connectcontext *>(context);
    return can_join(box, c->box, c->index, -1);
}

// The roles are swapped: the candidate is the source, and the context holds the destination and
// its inlet index.
qlong jpatcher_inletcanconnect_selector(object *box, void *context) {
    auto *c = static_cast<jpatcher_connectcontext *>(context);
    return can_join(c->box, box, -1, c->index);
}

// Uses the patching rectangle whatever view is showing, since the context carries no view.
qlong jpatcher_boxverticalposition_selector(object *box, void *context) {
    auto *c = static_cast<jpatcher_verticalcontext *>(context);
    qrect r;
    if (!geometry_box_rect(box, geometry_syms().patching_rect, &r))
        return 0;
    const double edge = c->usetop ? r.y : rect_bottom(r);
    // The two directions split the boxes without overlap: an edge at exactly y counts as below.
    // With y 50, an edge at 49 is above and one at 50 is not.
    return c->above ? edge < c->y : edge >= c->y;
}

qlong jpatcher_hasconnectableiobetweenlines_selector(object *box, void *context) {
    auto *c = static_cast<jpatcher_iobetweenlinescontext *>(context);
    // With inletmode set, index is an outlet of the other box and the candidate must offer an
    // inlet; otherwise index is an inlet of the other box and the candidate must offer an outlet.
    const bool joins = c->inletmode ? can_join(box, c->other, c->index, -1)
                                    : can_join(c->other, box, -1, c->index);
    qrect r;
    if (!joins || !geometry_box_rect(box, rect_attr_for_view(c->view), &r))
        return 0;
    // The area between the lines is found through the reference point: the centre of the box must
    // lie on the same side as that point for both lines. A centre, or a reference point, exactly
    // on a line fails.
    const qpt centre = {r.x + r.width / 2, r.y + r.height / 2};
    return same_side(centre, c->ref, c->line1[0], c->line1[1]) &&
           same_side(centre, c->ref, c->line2[0], c->line2[1]);
}

qlong jpatcher_queryattr_selector(object *box, void *context) {
    auto *c = static_cast<jpatcher_queryattrcontext *>(context);
    // Values of up to eight atoms can be read without allocating. If argv points elsewhere after
    // the call, that array is released below, once the comparison has read it.
    atom local[8];
    atom *argv = local;
    qlong argc = 8;
    const qerr err = object_attr_getvalueof(box, c->attr, &argc, &argv);
    // Reduced to 0 or 1 because it is compared with a bool below; a raw 2 would differ from both
    // results and keep each readable box.
    qlong negate = c->negate != 0;
    // A box whose value cannot be read goes, whatever negate says.
    const bool kept = err == QERR_NONE && argv && query_matches(c, argc, argv, &negate) != negate;
    if (argv != local)
        sysmem_freeptr(argv);
    return kept;
}

// This and the next five fix the edge, giving each one a plain function pointer that the snapping
// code can choose by number. All take a jpatcher_edgecontext.
qlong jpatcher_leftedgeisnearto_selector(object *box, void *context) {
    return edge_near(box, context, Edge::left);
}
qlong jpatcher_topedgeisnearto_selector(object *box, void *context) {
    return edge_near(box, context, Edge::top);
}
qlong jpatcher_rightedgeisnearto_selector(object *box, void *context) {
    return edge_near(box, context, Edge::right);
}
qlong jpatcher_bottomedgeisnearto_selector(object *box, void *context) {
    return edge_near(box, context, Edge::bottom);
}
qlong jpatcher_vcenterisnearto_selector(object *box, void *context) {
    return edge_near(box, context, Edge::vcenter);
}
qlong jpatcher_hcenterisnearto_selector(object *box, void *context) {
    return edge_near(box, context, Edge::hcenter);
}

qerr jpatcher_rectintersectsboxrect(object *p, const qrect *rect, symbol *attr, qlong *count,
                                    atom *atoms) {
    if (!rect || !attr)
        return QERR_GENERIC;
    // The context may live on the stack because run has finished with it before this function
    // returns.
    jpatcher_rectcontext c = {*rect, attr};
    return run(p, jpatcher_rectintersectsboxrect_selector, &c, count, atoms);
}

qerr jpatcher_ptintersectsboxrect(object *p, const qpt *pt, symbol *attr, qlong *count,
                                  atom *atoms) {
    if (!pt || !attr)
        return QERR_GENERIC;
    jpatcher_ptcontext c = {*pt, attr};
    return run(p, jpatcher_ptintersectsboxrect_selector, &c, count, atoms);
}

// Keeps the boxes that can receive a connection from the given outlet of src.
qerr jpatcher_outletcanconnect(object *p, object *src, qlong outlet, qlong *count, atom *atoms) {
    if (!src)
        return QERR_GENERIC;
    jpatcher_connectcontext c = {src, outlet};
    return run(p, jpatcher_outletcanconnect_selector, &c, count, atoms);
}

// Keeps the boxes that can feed the given inlet of dst.
qerr jpatcher_inletcanconnect(object *p, object *dst, qlong inlet, qlong *count, atom *atoms) {
    if (!dst)
        return QERR_GENERIC;
    jpatcher_connectcontext c = {dst, inlet};
    return run(p, jpatcher_inletcanconnect_selector, &c, count, atoms);
}

qerr jpatcher_boxverticalposition(object *p, qlong above, qlong usetop, qlong *count, atom *atoms,
                                  double y) {
    // The flags are compared with 0 before they are narrowed to char; a direct conversion of 256
    // would lose its set bit and read as false.
    jpatcher_verticalcontext c = {y, char(above != 0), char(usetop != 0)};
    return run(p, jpatcher_boxverticalposition_selector, &c, count, atoms);
}

qerr jpatcher_hasconnectableiobetweenlines(object *p, const jpatcher_iobetweenlinescontext *context,
                                           qlong *count, atom *atoms) {
    if (!context || !context->other)
        return QERR_GENERIC;
    // The selector takes a non-const pointer, so a copy is passed instead of casting away the
    // caller's const.
    jpatcher_iobetweenlinescontext c = *context;
    return run(p, jpatcher_hasconnectableiobetweenlines_selector, &c, count, atoms);
}

qerr jpatcher_hasconnectableinletbetweenlines(object *p, object *view, object *other, qlong outlet,
                                              qlong *count, atom *atoms, const qpt *ref,
                                              const qpt *line1, const qpt *line2) {
    if (!ref || !line1 || !line2)
        return QERR_GENERIC;
    // The 1 is inletmode: the candidates must offer an inlet for this outlet. line1 and line2 must
    // each point to two points, as both are copied.
    jpatcher_iobetweenlinescontext c = {
        view, other, outlet, 1, *ref, {line1[0], line1[1]}, {line2[0], line2[1]}};
    return jpatcher_hasconnectableiobetweenlines(p, &c, count, atoms);
}

qerr jpatcher_hasconnectableoutletbetweenlines(object *p, object *view, object *other, qlong inlet,
                                               qlong *count, atom *atoms, const qpt *ref,
                                               const qpt *line1, const qpt *line2) {
    if (!ref || !line1 || !line2)
        return QERR_GENERIC;
    // Same layout with inletmode 0, so index now means an inlet of the other box.
    jpatcher_iobetweenlinescontext c = {
        view, other, inlet, 0, *ref, {line1[0], line1[1]}, {line2[0], line2[1]}};
    return jpatcher_hasconnectableiobetweenlines(p, &c, count, atoms);
}

qerr jpatcher_queryattr(object *p, symbol *attr, qlong op, qlong negate, qlong testcount,
                        atom *test, qlong *count, atom *atoms) {
    // A null test is accepted with a count of 0; op 0 then matches attributes whose value has no
    // atoms.
    if (!attr || testcount < 0 || (testcount > 0 && !test))
        return QERR_GENERIC;
    jpatcher_queryattrcontext c = {attr, op, negate, testcount, test};
    return run(p, jpatcher_queryattr_selector, &c, count, atoms);
}

qerr jpatcher_understands(object *p, symbol *selector, qlong *count, atom *atoms) {
    if (!selector)
        return QERR_GENERIC;
    // The lambda captures nothing, so it converts to a plain selector pointer; the message symbol
    // travels as the context instead.
    auto understands = [](object *box, void *s) -> qlong {
        return my_object_getmethod(box, static_cast<symbol *>(s)) != nullptr;
    };
    return run(p, understands, selector, count, atoms);
}

qerr jpatcher_excludemarkedboxes(object *p, qlong *count, atom *atoms) {
    if (!patcher_record(p) || !count || !atoms)
        return QERR_GENERIC;
    // The patcher itself is the context, since the mark is looked up through it.
    auto unmarked = [](object *box, void *patcher) -> qlong {
        return !jpatcher_box_checktemp(static_cast<object *>(patcher), box);
    };
    return jpatcher_apply_selector(nullptr, unmarked, p, count, atoms);
}

qerr jpatcher_excludeboxes(object *p, qlong excount, atom *exclude, qlong *count, atom *atoms) {
    if (!patcher_record(p) || !count || !atoms || (excount > 0 && !exclude))
        return QERR_GENERIC;
    // With nothing to exclude the list stays as it is, and the marks are not touched.
    if (excount <= 0 || *count <= 0)
        return QERR_NONE;
    // The marks serve as a set: one pass marks the excluded boxes and one pass filters, instead of
    // searching the exclude list for each candidate. The filter must run between the marking and
    // the pop, and its result is held so that the pop happens on failure too.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, excount, exclude);
    const qerr err = jpatcher_excludemarkedboxes(p, count, atoms);
    jpatcher_box_poptemp(p);
    return err;
}

} // extern "C"
