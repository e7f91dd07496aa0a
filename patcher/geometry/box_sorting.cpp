/*
** patcher/geometry/box_sorting.cpp
** Boxes in z-order and by position, lines from left to right, and the
** byte order of names. Position sorts run the list's merge sort, which
** takes the earlier run's element whenever the compare answers 1: the
** ascending compares answer 1 on equal keys and so keep the given order,
** the descending ones do not.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/object.h"

#include <algorithm>

using namespace qor;

namespace {

// Sorts arrays of atoms that hold boxes or lines, writing the result back into the same array. The
// position sorts load the objects into a temporary linked list, sort it with a compare chosen by
// rectangle, axis and direction, and copy it back, which can lower the count. The z-order sort
// compares nothing: it marks the given boxes, then walks the patcher's own box list and refills
// the array in that order.
enum class Key { x, y };

// The lookup's answer is not checked, so r starts at zero: a failed lookup that leaves r alone
// keys the box at 0.
double key_of(void *box, symbol *attr, Key key) {
    qrect r = {0, 0, 0, 0};
    geometry_box_rect(static_cast<object *>(box), attr, &r);
    return key == Key::x ? r.x : r.y;
}

// Rectangle and axis are template parameters because the list calls a compare with two pointers
// and nothing else.
template <bool Presentation, Key K> qlong ascending(void *a, void *b) {
    symbol *attr = Presentation ? geometry_syms().presentation_rect : geometry_syms().patching_rect;
    return key_of(a, attr, K) <= key_of(b, attr, K);
}

template <bool Presentation, Key K> qlong descending(void *a, void *b) {
    symbol *attr = Presentation ? geometry_syms().presentation_rect : geometry_syms().patching_rect;
    return key_of(a, attr, K) > key_of(b, attr, K);
}

// A line may run either way, so the smaller x of its ends counts: from x 120 to x 40 it is keyed
// at 40.
double line_left(void *line) {
    qpt start = {0, 0}, end = {0, 0};
    object_attr_getpt(line, gensym("startpoint"), &start);
    object_attr_getpt(line, gensym("endpoint"), &end);
    return std::min(start.x, end.x);
}

qerr sort_objects(qlong *count, atom *atoms, linklist_cmp cmp) {
    linklist *list = linklist_new();
    if (!list)
        return QERR_OUTOFMEM;
    // The atoms go on pointing at these objects after the list is gone, so the list must refer to
    // them without owning them.
    linklist_flags(list, LINKLIST_REFERENCE);
    for (qlong i = 0; i < *count; i++)
        if (object *o = atom_box(atoms + i))
            linklist_append(list, o);
    linklist_sort(list, cmp);
    // With A, an integer and B in the array, two slots are written and *count falls from 3 to 2;
    // the third slot keeps its old atom.
    qlong n = 0;
    for (linklist_element *e = list->l_head; e; e = e->next)
        if (e->item)
            atom_setobj(atoms + n++, e->item);
    *count = n;
    linklist_chuck(list);
    return QERR_NONE;
}

qerr sort_by(object *p, symbol *attr, qlong ascend, qlong *count, atom *atoms, bool byx) {
    // Only patching_rect picks the patching compares; every other attribute, null included, sorts
    // by the presentation rectangle.
    const bool presentation = attr != geometry_syms().patching_rect;
    linklist_cmp cmp;
    if (byx)
        cmp = presentation ? (ascend ? jbox_cmpfn_presentation_rect_leftright
                                     : jbox_cmpfn_presentation_rect_rightleft)
                           : (ascend ? jbox_cmpfn_patching_rect_leftright
                                     : jbox_cmpfn_patching_rect_rightleft);
    else
        cmp = presentation ? (ascend ? jbox_cmpfn_presentation_rect_topbottom
                                     : jbox_cmpfn_presentation_rect_bottomtop)
                           : (ascend ? jbox_cmpfn_patching_rect_topbottom
                                     : jbox_cmpfn_patching_rect_bottomtop);
    return jpatcher_sortboxes(p, count, atoms, cmp);
}

} // namespace

extern "C" {

qlong jbox_cmpfn_patching_rect_leftright(void *a, void *b) {
    return ascending<false, Key::x>(a, b);
}
qlong jbox_cmpfn_patching_rect_rightleft(void *a, void *b) {
    return descending<false, Key::x>(a, b);
}
qlong jbox_cmpfn_presentation_rect_leftright(void *a, void *b) {
    return ascending<true, Key::x>(a, b);
}
qlong jbox_cmpfn_presentation_rect_rightleft(void *a, void *b) {
    return descending<true, Key::x>(a, b);
}
qlong jbox_cmpfn_patching_rect_topbottom(void *a, void *b) {
    return ascending<false, Key::y>(a, b);
}
qlong jbox_cmpfn_patching_rect_bottomtop(void *a, void *b) {
    return descending<false, Key::y>(a, b);
}
qlong jbox_cmpfn_presentation_rect_topbottom(void *a, void *b) {
    return ascending<true, Key::y>(a, b);
}
qlong jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b) {
    return descending<true, Key::y>(a, b);
}

qerr jpatcher_sortboxes_byzorder(object *p, qlong direction, qlong count, atom *atoms) {
    jpatcher *x = patcher_record(p);
    if (!x || !atoms)
        return QERR_GENERIC;
    if (count < 2 || !x->p_boxes)
        return QERR_NONE;
    // A marking level of its own, emptied first, leaves just the given boxes marked. A return
    // added below must still pop it.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, count, atoms);
    // The box list runs from the front (newest) to the back, so front to
    // back is the list's own order.
    qlong n = 0;
    linklist_element *e = direction ? x->p_boxes->l_head : x->p_boxes->l_tail;
    // count is passed by value and can't be lowered, so the atoms have to be distinct boxes of
    // this patcher: a slot the walk does not refill keeps its old atom.
    for (; e && n < count; e = direction ? e->next : e->prev) {
        auto *box = static_cast<object *>(e->item);
        if (box && jpatcher_box_checktemp(p, box))
            atom_setobj(atoms + n++, box);
    }
    jpatcher_box_poptemp(p);
    return QERR_NONE;
}

qerr jpatcher_sortboxes(object *p, qlong *count, atom *atoms, linklist_cmp cmp) {
    if (!p || !count || !atoms || !cmp)
        return QERR_GENERIC;
    if (*count < 2)
        return QERR_NONE;
    return sort_objects(count, atoms, cmp);
}

qerr jpatcher_sortboxes_byxpos_sym(object *p, symbol *attr, qlong ascend, qlong *count,
                                   atom *atoms) {
    return sort_by(p, attr, ascend, count, atoms, true);
}

qerr jpatcher_sortboxes_byypos_sym(object *p, symbol *attr, qlong ascend, qlong *count,
                                   atom *atoms) {
    return sort_by(p, attr, ascend, count, atoms, false);
}

qlong jpatcher_string_cmpfn(const char *a, const char *b) {
    // Null sorts first: a null a answers 1 whatever b is, and a null b after a real a answers 0.
    if (!a || !b)
        return !a;
    // Bytes compare as signed, so those from 0x80 up come before ASCII: 0xC3 is -61 and sorts
    // ahead of 'a', which is 97.
    for (; *a && *b; a++, b++)
        if (*a != *b)
            return static_cast<signed char>(*a) < static_cast<signed char>(*b);
    // One is a prefix of the other, or both are equal.
    return *a == 0;
}

qlong jpatcher_sortlines_cmpfun(void *a, void *b) { return line_left(b) > line_left(a); }

qerr jpatcher_sortlines(object *p, qlong *count, atom *lines) {
    if (!patcher_record(p) || !count || !lines)
        return QERR_GENERIC;
    // Unlike the box sort, a single atom goes through too, so one without an object is dropped and
    // *count becomes 0.
    if (*count < 1)
        return QERR_NONE;
    return sort_objects(count, lines, jpatcher_sortlines_cmpfun);
}

} // extern "C"
