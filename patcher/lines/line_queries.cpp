/*
** patcher/lines/line_queries.cpp
** Collecting the lines that touch a set of boxes, counting a box's lines,
** finding every box downstream of a set, and walking the line list.
*/
#include "patcher/lines/patcher_lines.h"

#include "patcher/lines/lines_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <unordered_map>
#include <vector>

using namespace qor;

namespace {

// Which end of a line must be at a marked box: full needs both, inlet the destination (box1 may be
// anywhere), outlet the source.
enum class Touch { full, inlet, outlet };

bool wanted(Touch t, bool from, bool to) {
    switch (t) {
    case Touch::full:
        return from && to;
    case Touch::inlet:
        return to;
    case Touch::outlet:
        return from;
    }
    return false;
}

// Empties the answer and marks the boxes at a level of its own; null, with
// no level pushed, when the patcher has no lines to collect: a patcher of
// boxes alone then costs no walk of its boxes.
jpatcher *begin_collect(object *p, qlong argc, atom *argv, qlong *count, atom **lines) {
    *count = 0;
    *lines = nullptr;
    // The answer is already empty at this point, so an early return leaves the caller with zero
    // and null.
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_lines || linklist_getsize(x->p_lines) == 0)
        return nullptr;
    // The push comes first so that clearing and marking work on the new level and not on the marks
    // of an outer user. A non-null return leaves that level pushed, and the caller must pop it on
    // each way out.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, argc, argv);
    return x;
}

// Marks the boxes, then gathers the lines in line-list order.
qerr collect(object *p, qlong argc, atom *argv, qlong *count, atom **lines, Touch t) {
    if (!count || !lines)
        return QERR_GENERIC;
    jpatcher *x = begin_collect(p, argc, argv, count, lines);
    if (!x)
        return QERR_NONE;
    // Gathered first and copied later, so the marks are tested in one pass and the array is
    // allocated at its exact size.
    std::vector<object *> found;
    for (linklist_element *e = x->p_lines->l_head; e; e = e->next) {
        auto *line = static_cast<object *>(e->item);
        LineEnds ends = line_ends_of(line);
        if (wanted(t, jpatcher_box_checktemp(p, ends.box1) != 0,
                   jpatcher_box_checktemp(p, ends.box2) != 0))
            found.push_back(line);
    }
    // Popped before the allocation, so neither the empty return nor the out-of-memory one can
    // leave the level behind.
    jpatcher_box_poptemp(p);
    if (found.empty())
        return QERR_NONE;
    // The array passes to the caller, who frees it with sysmem_freeptr as jpatcher_baglines does.
    // If the allocation fails, count and lines keep their zero and null.
    auto *out = static_cast<atom *>(sysmem_newptr(qlong(found.size() * sizeof(atom))));
    if (!out)
        return QERR_OUTOFMEM;
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(out + i, found[i]);
    *count = qlong(found.size());
    *lines = out;
    return QERR_NONE;
}

// The downstream walk from one box over an index of the lines by source,
// with a work list: a chain as long as the patcher never deepens the stack.
void walk_downstream(jpatcher *x, object *from,
                     const std::unordered_map<object *, std::vector<object *>> &next) {
    // The starting box is followed without being marked or tested, so a box the caller has already
    // marked can still be walked from.
    std::vector<object *> work{from};
    while (!work.empty()) {
        object *box = work.back();
        work.pop_back();
        auto it = next.find(box);
        if (it == next.end())
            continue;
        for (object *to : it->second) {
            // A marked box is not queued again, which is what ends the walk when lines form a
            // loop. Boxes marked before the call also stop it there, so old marks must be cleared
            // first if they should not count.
            qlong *mark = box_markword(to);
            if (!mark || *mark)
                continue;
            *mark = 1;
            // Kept in step with the marks, because jpatcher_findconnected sizes its array by this
            // number.
            x->p_tempmark++;
            work.push_back(to);
        }
    }
}

// Destinations are listed once per line, so two lines between the same boxes give the box twice;
// the mark test in walk_downstream makes the second one harmless.
std::unordered_map<object *, std::vector<object *>> lines_by_source(jpatcher *x) {
    std::unordered_map<object *, std::vector<object *>> next;
    for (linklist_element *e = x->p_lines->l_head; e; e = e->next) {
        LineEnds ends = line_ends_of(static_cast<object *>(e->item));
        if (ends.box1 && ends.box2)
            next[ends.box1].push_back(ends.box2);
    }
    return next;
}

} // namespace

extern "C" {

qerr jpatcher_getfullyconnectedlines(object *p, qlong argc, atom *argv, qlong *count,
                                     atom **lines) {
    return collect(p, argc, argv, count, lines, Touch::full);
}

qerr jpatcher_getsemiconnectedlines(object *p, qlong argc, atom *argv, qlong *count, atom **lines) {
    if (!count || !lines)
        return QERR_GENERIC;
    jpatcher *x = begin_collect(p, argc, argv, count, lines);
    if (!x)
        return QERR_NONE;
    // Two passes over the same list with the same test: the first only counts, the second fills an
    // array of that size. Marks and lines must not change between them.
    jpatcher_linecollect c{p, 0, nullptr};
    for (linklist_element *e = x->p_lines->l_head; e; e = e->next)
        jpatchline_countsemiconnected(static_cast<object *>(e->item), &c);
    qerr err = QERR_NONE;
    if (c.count > 0) {
        // The count is saved because the reset below sets it back to zero, where the second pass
        // uses it as the next index to write.
        const qlong n = c.count;
        c = {p, 0, static_cast<atom *>(sysmem_newptr(qlong(n * sizeof(atom))))};
        if (c.lines)
            for (linklist_element *e = x->p_lines->l_head; e; e = e->next)
                jpatchline_getsemiconnected(static_cast<object *>(e->item), &c);
        else
            err = QERR_OUTOFMEM;
    }
    // Both passes read the marks, so the level is popped only now. After a failed allocation c
    // holds zero and null, and the caller gets an empty answer with the error.
    jpatcher_box_poptemp(p);
    *count = c.count;
    *lines = c.lines;
    return err;
}

// Run for each line while the boxes are marked. A line with both ends marked counts once, and
// jpatchline_getsemiconnected must keep the same test or the array size would no longer fit.
void jpatchline_countsemiconnected(object *line, jpatcher_linecollect *c) {
    LineEnds ends = line_ends_of(line);
    if (jpatcher_box_checktemp(c->patcher, ends.box1) ||
        jpatcher_box_checktemp(c->patcher, ends.box2))
        c->count++;
}

// The lines are the ones just counted: the array has room for each.
void jpatchline_getsemiconnected(object *line, jpatcher_linecollect *c) {
    LineEnds ends = line_ends_of(line);
    if (jpatcher_box_checktemp(c->patcher, ends.box1) ||
        jpatcher_box_checktemp(c->patcher, ends.box2))
        atom_setobj(c->lines + c->count++, line);
}

qerr jpatcher_getinletlines(object *p, qlong argc, atom *argv, qlong *count, atom **lines) {
    return collect(p, argc, argv, count, lines, Touch::inlet);
}

qerr jpatcher_getoutletlines(object *p, qlong argc, atom *argv, qlong *count, atom **lines) {
    return collect(p, argc, argv, count, lines, Touch::outlet);
}

// A line from the box to itself adds one to both counts. Either pointer may be null, and a bad
// patcher gives zeros with QERR_NONE.
qerr jpatcher_getboxconnectioncounts(object *p, object *box, qlong *outgoing, qlong *incoming) {
    qlong out = 0, in = 0;
    jpatcher *x = patcher_record(p);
    if (x && x->p_lines)
        for (linklist_element *e = x->p_lines->l_head; e; e = e->next) {
            LineEnds ends = line_ends_of(static_cast<object *>(e->item));
            out += ends.box1 == box;
            in += ends.box2 == box;
        }
    if (outgoing)
        *outgoing = out;
    if (incoming)
        *incoming = in;
    return QERR_NONE;
}

void jpatcher_findconnected(object *p, qlong argc, atom *argv, qlong *count, atom **boxes) {
    jpatcher *x = patcher_record(p);
    if (count)
        *count = 0;
    if (boxes)
        *boxes = nullptr;
    if (!x || !x->p_lines || !x->p_boxes)
        return;
    // walk_downstream stops at marked boxes, so a mark left from earlier would cut off the boxes
    // beyond it and put a wrong box in the answer.
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
        if (qlong *mark = box_markword(static_cast<object *>(e->item)))
            *mark = 0;
    std::vector<object *> given;
    x->p_tempmark = 0;
    for (qlong i = 0; argv && i < argc; i++) {
        object *box = jpatcher_boxfromatom(p, argv + i);
        qlong *mark = box_markword(box);
        if (!mark)
            continue;
        // A box given twice is listed twice but marked and counted once; its second walk finds its
        // destinations already marked and adds nothing.
        given.push_back(box);
        if (!*mark) {
            *mark = 1;
            x->p_tempmark++;
        }
    }
    // Built once for all the starting boxes, so the line list is not walked again for each. All
    // given boxes are marked before the first walk, and each still gets a walk of its own. With A
    // given and lines A to B, B to C and C to A, the marks go from 1 to 3 and the walk stops at A.
    auto next = lines_by_source(x);
    for (object *box : given)
        walk_downstream(x, box, next);
    qlong n = x->p_tempmark;
    atom *out = n > 0 ? static_cast<atom *>(sysmem_newptr(n * qlong{sizeof(atom)})) : nullptr;
    qlong found = 0;
    // The answer follows the order of the box list, not of the walk, and includes the given boxes.
    // The same pass clears the marks, and does so even when the array could not be allocated.
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next) {
        auto *box = static_cast<object *>(e->item);
        qlong *mark = box_markword(box);
        if (!mark || !*mark)
            continue;
        *mark = 0;
        if (out && found < n)
            atom_setobj(out + found++, box);
    }
    x->p_tempmark = 0;
    if (count)
        *count = found;
    // The caller owns the array when it asked for one; a caller wanting just the count has it
    // freed here.
    if (boxes)
        *boxes = out;
    else if (out)
        sysmem_freeptr(out);
}

// Marks what lies downstream and leaves the marks set for the caller to use and clear. The box
// itself is marked only if a loop of lines leads back to it.
void jpatcher_markconnected(object *p, object *box) {
    jpatcher *x = patcher_record(p);
    if (x && x->p_lines && box)
        walk_downstream(x, box, lines_by_source(x));
}

void jpatcher_applytolines(object *p, jpatcher_linefn fn, void *a, void *b, void *c) {
    jpatcher *x = patcher_record(p);
    if (x && fn)
        each_line(x, [&](object *line) { fn(line, a, b, c); });
}

// The box is read from the object's obex under "#B"; an object without that entry gives null. The
// first argument is unused.
object *jpatcher_getjboxfromobj(void *, object *x) {
    void *box = nullptr;
    if (!x || object_obex_lookup(x, gensym("#B"), &box) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(box);
}

} // extern "C"
