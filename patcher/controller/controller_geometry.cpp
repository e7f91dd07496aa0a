/*
** patcher/controller/controller_geometry.cpp
** Box rectangles as undoable edits: "setboxrect" with its merge per box
** and rectangle (a drag of many steps in one transaction is one step back
** to where it began), the view's record of a finished move or resize,
** width fitting, lining up, aligning edges and distributing.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A message handler returns a pointer, so a status such as -1 travels in the pointer's bits;
// jpatchercontroller_moveboxes casts it back the same way.
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// Builds a "setboxrect" invocation whose seven atoms stand in the order setboxrect_msg reads them:
// rectangle name, flags, box, x, y, width, height. The box goes in as a moniker, and without one
// the result is null. The order here and in setboxrect_msg must change together.
invocation *rect_invocation(object *c, symbol *rectname, qlong flags, object *box,
                            const qrect &r) {
    std::vector<atom> args = qor::controller_monikers(c, {box});
    if (args.empty())
        return nullptr;
    // Copied out before args is reused: the moniker sits at index 0, which the rectangle's name
    // overwrites, and has to end up at index 2.
    atom moniker = args[0];
    args.resize(7);
    atom_setsym(&args[0], rectname);
    atom_setlong(&args[1], flags);
    args[2] = moniker;
    atom_setfloat(&args[3], r.x);
    atom_setfloat(&args[4], r.y);
    atom_setfloat(&args[5], r.width);
    atom_setfloat(&args[6], r.height);
    return qor::controller_invocation(c, "setboxrect", args);
}

// Both sides pass the same match and key functions, so undo and redo records of a rectangle are
// compared by the same rule.
void record_rect(object *c, bool todo, symbol *rectname, qlong flags, object *box,
                 const qrect &r) {
    invocation *i = rect_invocation(c, rectname, flags, box, r);
    if (todo)
        qor::controller_record_do(c, i, qor::controller_match_boxrect, qor::controller_key_boxrect);
    else
        qor::controller_record_undo(c, i, qor::controller_match_boxrect,
                                    qor::controller_key_boxrect);
}

// Reads the whole list attribute, adds to a copy and writes it all back. An object already in the
// list leaves the attribute untouched, so replaying several rectangles of one box selects it once.
void add_to_selection(object *view, symbol *which, object *o) {
    if (!view || !o)
        return;
    qlong n = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(view, which, &n, &atoms);
    std::vector<atom> sel(atoms, atoms + n);
    if (atoms)
        sysmem_freeptr(atoms);
    for (const atom &a : sel)
        if (atom_getobj(&a) == o)
            return;
    atom add;
    atom_setobj(&add, o);
    sel.push_back(add);
    object_attr_setvalueof(view, which, qlong(sel.size()), sel.data());
}

// Unpacks the atoms laid out by rect_invocation; a message with fewer than seven changes nothing
// and gives -1.
void *setboxrect_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 7)
        return as_result(-1);
    qrect r = {atom_getfloat(argv + 3), atom_getfloat(argv + 4), atom_getfloat(argv + 5),
               atom_getfloat(argv + 6)};
    return as_result(jpatchercontroller_setboxrect(c, atom_getlong(argv + 1), argv + 2,
                                                   atom_getsym(argv), &r));
}

// A view as first atom names the rectangle of its mode.
symbol *rectname_from(atom *a, object **view) {
    *view = nullptr;
    // With a symbol the view stays null, which makes jpatchercontroller_dofixwidth work by
    // rectangle name instead of by view.
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym;
    *view = static_cast<object *>(atom_getobj(a));
    return qor::controller_rectname_for(*view);
}

// Returns one rectangle per box in the same order, so one index fits both vectors. Callers take
// this snapshot before they move anything, so bounds and targets come from the positions before
// the edit.
std::vector<qrect> rects_of(const std::vector<object *> &boxes, symbol *rectname) {
    std::vector<qrect> out;
    for (object *box : boxes) {
        qrect r = {0, 0, 0, 0};
        jbox_get_rect_for_sym(box, rectname, &r);
        out.push_back(r);
    }
    return out;
}

// Each box keeps its rectangle from before the operation for the undo.
void set_rect(object *c, object *box, symbol *rectname, const qrect &r) {
    atom a;
    atom_setobj(&a, box);
    qrect copy = r;
    jpatchercontroller_setboxrect(c, SETBOXRECT_RECORDOLD, &a, rectname, &copy);
}

// Takes a view or a rectangle name, then the boxes. The boxes compute their own new widths, so the
// do side is filled last, with the rectangles read back afterwards; a redo then sets those numbers
// and need not fit the boxes again.
void *fixwidth_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 2)
        return nullptr;
    object *view = nullptr;
    symbol *rectname = rectname_from(argv, &view);
    std::vector<object *> boxes = qor::controller_resolve(c, argc - 1, argv + 1);
    qor::EditTransaction t(c, nullptr, gensym("fixwidth"), true);
    // Has to run before the loop below, which overwrites the rectangles saved here.
    if (t.opened())
        jpatchercontroller_dosaveboxrects(c, nullptr, rectname, argc - 1, argv + 1);
    for (object *box : boxes)
        jpatchercontroller_dofixwidth(box, view);
    if (t.opened()) {
        for (object *box : boxes) {
            qrect r;
            if (jbox_get_rect_for_sym(box, rectname, &r) == 0)
                record_rect(c, true, rectname, 0, box, r);
        }
    }
    return nullptr;
}

// Lines up two or more boxes as a row or a column, whichever their origins already resemble.
// Origins (10,20), (110,25) and (210,18) spread 200 across and 7 down, so they form a row, and
// each y becomes 20, the y of the leftmost box.
void *alignboxes_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    symbol *rectname = atom_getsym(argv);
    std::vector<object *> boxes = qor::controller_resolve(c, argc - 1, argv + 1);
    if (boxes.size() < 2)
        return as_result(-1);
    qor::EditTransaction t(c, nullptr, gensym("lineup"), true);
    std::vector<qrect> rects = rects_of(boxes, rectname);
    double minx = 1e10, maxx = -1e10, miny = 1e10, maxy = -1e10;
    for (const qrect &r : rects) {
        minx = std::min(minx, r.x), maxx = std::max(maxx, r.x);
        miny = std::min(miny, r.y), maxy = std::max(maxy, r.y);
    }
    // Compares the spread of the top left corners, not of the outer edges. Equal spreads count as
    // a column.
    bool row = maxx - minx > maxy - miny;
    double target = 0;
    // Exact comparison of doubles works because minx and miny were copied from these same
    // rectangles. If several boxes share the minimum, the first in resolved order sets the target.
    for (const qrect &r : rects)
        if ((row && r.x == minx) || (!row && r.y == miny)) {
            target = row ? r.y : r.x;
            break;
        }
    for (size_t i = 0; i < boxes.size(); i++) {
        qrect r = rects[i];
        (row ? r.y : r.x) = target;
        set_rect(c, boxes[i], rectname, r);
    }
    return nullptr;
}

// Aligns to the box that encloses all the rectangles, not to one chosen box. The second atom is
// both the kind of alignment and a name given to the transaction. At least two boxes must resolve,
// whatever the atom count.
void *alignboxes_specific_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 4)
        return as_result(-1);
    symbol *rectname = atom_getsym(argv), *which = atom_getsym(argv + 1);
    std::vector<object *> boxes = qor::controller_resolve(c, argc - 2, argv + 2);
    if (boxes.size() < 2)
        return as_result(-1);
    qor::EditTransaction t(c, gensym("alignmenu"), which, false);
    std::vector<qrect> rects = rects_of(boxes, rectname);
    double left = 1e10, right = -1e10, top = 1e10, bottom = -1e10;
    for (const qrect &r : rects) {
        left = std::min(left, r.x), right = std::max(right, r.x + r.width);
        top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.height);
    }
    const char *w = which->name;
    // Position changes, size does not. For align_center with x 0 width 100 and x 200 width 50, the
    // bounds are 0 to 250 and the middle is 125, so the boxes land at x 75 and x 100.
    for (size_t i = 0; i < boxes.size(); i++) {
        qrect r = rects[i];
        if (!std::strcmp(w, "align_left"))
            r.x = left;
        else if (!std::strcmp(w, "align_center"))
            r.x = (left + right) / 2 - r.width / 2;
        else if (!std::strcmp(w, "align_right"))
            r.x = right - r.width;
        else if (!std::strcmp(w, "align_top"))
            r.y = top;
        else if (!std::strcmp(w, "align_middle"))
            r.y = (top + bottom) / 2 - r.height / 2;
        else if (!std::strcmp(w, "align_bottom"))
            r.y = bottom - r.height;
        set_rect(c, boxes[i], rectname, r);
    }
    return nullptr;
}

// Five atoms are the least that can work: the rectangle name, the direction and three boxes.
void *distribute_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 5)
        return as_result(-1);
    return as_result(jpatchercontroller_distribute(c, atom_getsym(argv), atom_getsym(argv + 1),
                                                   argc - 2, argv + 2));
}

// Hands the atoms unchanged to the patcher's own "moveboxes": rectangle name, dx, dy, then at
// least one box. The patcher's result is not passed on; the null returned here reads as status 0.
void *moveboxes_msg(object *c, symbol *, qlong argc, atom *argv) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || argc < 4)
        return as_result(-1);
    object_method_typed(x->c_patcher, gensym("moveboxes"), argc, argv, nullptr);
    return nullptr;
}

void *sizeboxes_msg(object *, symbol *, qlong, atom *) { return as_result(-1); }

} // namespace

extern "C" {

// The common path for rectangle changes from messages, from set_rect and from replay. A new edit
// is recorded and then applied; a replayed one is applied without being recorded, or undoing would
// itself add to the record. Null arguments give -1, while a box that does not resolve gives 0 and
// changes nothing.
qerr jpatchercontroller_setboxrect(object *c, qlong flags, atom *boxatom, symbol *rectname,
                                   qrect *r) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || !boxatom || !rectname || !r)
        return -1;
    std::vector<object *> found = qor::controller_resolve(c, 1, boxatom);
    object *box = found.empty() ? nullptr : found[0];
    bool replaying = qor::controller_replaying(c);
    // Held outside the branches so that a transaction opened below stays open until the new
    // rectangle is recorded and set.
    std::unique_ptr<qor::EditTransaction> t;
    if (replaying) {
        // An undo or redo selects the boxes it touches, so the user sees what changed; a log
        // replay leaves the selection alone.
        if (!qor::controller_logreplay(c))
            add_to_selection(x->c_view, gensym("selectedboxes"), box);
    } else if (flags & SETBOXRECT_RECORDOLD) {
        t = std::make_unique<qor::EditTransaction>(c, gensym("setboxrect"));
        // Reads the box's present rectangle, so it must come before jbox_set_rect_for_sym below.
        if (box)
            jpatchercontroller_dosaveboxrects(c, nullptr, rectname, 1, boxatom);
    }
    if (box) {
        if (!replaying)
            record_rect(c, true, rectname, flags, box, *r);
        // A rectangle whose font follows its size waits for the text layer;
        // until then it changes as a plain rectangle.
        jbox_set_rect_for_sym(box, rectname, r);
    }
    return 0;
}

// Records a change the box has already undergone: the caller passes the old rectangle and font
// size, and the new ones are read from the box. It opens no transaction itself and gives -1
// outside one. Nothing is moved here.
qerr jpatchercontroller_finishmoveorsizebox(object *c, object *box, symbol *rectname, qrect *old,
                                            double oldfontsize) {
    if (!jpatchercontroller_insidetransaction(c) || !box || !rectname || !old)
        return -1;
    record_rect(c, false, rectname, SETBOXRECT_RECORDOLD, box, *old);
    double now = jbox_get_fontsize(box);
    // A size of zero or less means the caller has no old font size to restore. Going from 12 to 14
    // puts 12 on the undo side and 14 on the do side.
    if (oldfontsize > 0 && oldfontsize != now) {
        for (bool todo : {false, true}) {
            std::vector<atom> args = qor::controller_monikers(c, {box});
            if (args.empty())
                break;
            // Makes room in front of the moniker, which moves to index 4 behind the attribute
            // name, two numbers and the value.
            args.insert(args.begin(), 4, atom{});
            atom_setsym(&args[0], gensym("fontsize"));
            atom_setlong(&args[1], -1);
            atom_setlong(&args[2], 1);
            atom_setfloat(&args[3], todo ? now : oldfontsize);
            invocation *i = qor::controller_invocation(c, "setattr", args);
            if (todo)
                qor::controller_record_do(c, i, qor::controller_match_attr,
                                          qor::controller_key_attr);
            else
                qor::controller_record_undo(c, i, qor::controller_match_attr,
                                            qor::controller_key_attr);
        }
    }
    qrect r;
    if (jbox_get_rect_for_sym(box, rectname, &r) == 0)
        record_rect(c, true, rectname, SETBOXRECT_RECORDOLD, box, r);
    return 0;
}

// The first atom is a view or a rectangle name, the rest are boxes. The rectangles go into a
// command that is already open.
qerr jpatchercontroller_saveboxrect(object *c, qlong argc, atom *argv) {
    if (argc < 2)
        return -1;
    object *view = nullptr;
    symbol *rectname = rectname_from(argv, &view);
    return jpatchercontroller_dosaveboxrects(c, nullptr, rectname, argc - 1, argv + 1);
}

// Records the present rectangles of the boxes, so call it before changing them. With no open
// command it returns -1; a box that cannot supply the named rectangle is skipped.
qerr jpatchercontroller_dosaveboxrects(object *c, invocation_list *list, symbol *rectname,
                                       qlong count, atom *boxes) {
    undoable_command *open = jpatchercontroller_opencommand(c);
    if (!open)
        return -1;
    // The list pointer serves to choose a side: the open command's own do list selects the do
    // side, any other pointer the undo side.
    bool todo = list == open->c_do;
    for (object *box : qor::controller_resolve(c, count, boxes)) {
        qrect r;
        if (jbox_get_rect_for_sym(box, rectname, &r) == 0)
            record_rect(c, todo, rectname, SETBOXRECT_RECORDOLD, box, r);
    }
    return 0;
}

// Opens its transaction first, because jpatchercontroller_dosaveboxrects refuses to work without
// an open command.
qerr jpatchercontroller_saveboxrects(object *c, symbol *rectname, qlong count, atom *boxes) {
    qor::EditTransaction t(c, gensym("saveboxrects"));
    return jpatchercontroller_dosaveboxrects(c, nullptr, rectname, count, boxes);
}

// Boxes decide their own width through "bfixwidth"; a box without that method is left as it is.
// Without a view, the patching rectangle is fitted, and the presentation rectangle too if the box
// is in presentation.
void jpatchercontroller_dofixwidth(object *box, object *view) {
    if (!box || !object_getmethod(box, gensym("bfixwidth")))
        return;
    if (view) {
        object_method(box, gensym("bfixwidth"), view);
        return;
    }
    object_method(box, gensym("bfixwidth"), gensym("patching_rect"));
    if (jbox_get_presentation(box))
        object_method(box, gensym("bfixwidth"), gensym("presentation_rect"));
}

// Spaces three or more boxes evenly between the outer edges of the group. With x 0, 50 and 180,
// each 20 wide, the span is 200 and the widths sum to 60, so both gaps are 70 and the boxes land
// at 0, 90 and 180.
qerr jpatchercontroller_distribute(object *c, symbol *rectname, symbol *which, qlong count,
                                   atom *boxes) {
    std::vector<object *> list = qor::controller_resolve(c, count, boxes);
    if (list.size() < 3 || !rectname || !which)
        return -1;
    qor::EditTransaction t(c, gensym("distributemenu"), which, false);
    std::vector<qrect> rects = rects_of(list, rectname);
    double left = 1e10, right = -1e10, top = 1e10, bottom = -1e10, widths = 0, heights = 0;
    for (const qrect &r : rects) {
        left = std::min(left, r.x), right = std::max(right, r.x + r.width);
        top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.height);
        widths += r.width, heights += r.height;
    }
    // Indices are sorted rather than rectangles, so each rectangle still finds its box in list.
    // The stable sort keeps boxes with equal positions in resolved order.
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    bool horizontal = which == gensym("distribute_horizontally");
    double gap = 0;
    double gaps = double(list.size() - 1);
    if (horizontal) {
        gap = (right - left - widths) / gaps;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return rects[a].x < rects[b].x; });
    } else if (which == gensym("distribute_vertically")) {
        gap = (bottom - top - heights) / gaps;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return rects[a].y < rects[b].y; });
    }
    // Overlapping boxes can need more room than the span offers. Three boxes 100 wide at 0, 20 and
    // 40 give (140 - 300) / 2 = -80; clamped to 0, they stand edge to edge at 0, 100 and 200,
    // beyond the old right edge.
    gap = std::max(gap, 0.0);
    const qrect &first = rects[order[0]];
    double edge = horizontal ? first.x + first.width : first.y + first.height;
    // The first box in order stays put. edge follows the far side of the box just placed, at its
    // new position, so boxes of different sizes still get equal gaps.
    for (size_t k = 1; k < order.size(); k++) {
        qrect r = rects[order[k]];
        (horizontal ? r.x : r.y) = edge + gap;
        edge = (horizontal ? r.x + r.width : r.y + r.height);
        set_rect(c, list[order[k]], rectname, r);
    }
    return 0;
}

// Packs its arguments in the order the "moveboxes" message takes them and calls the handler
// directly. A count of 0 leaves three atoms, which the handler answers with -1.
qerr jpatchercontroller_moveboxes(object *c, qlong count, atom *boxes, symbol *rectname,
                                  double dx, double dy) {
    std::vector<atom> args(3);
    atom_setsym(&args[0], rectname);
    atom_setfloat(&args[1], dx);
    atom_setfloat(&args[2], dy);
    args.insert(args.end(), boxes, boxes + count);
    return qerr(reinterpret_cast<qlong>(
        moveboxes_msg(c, gensym("moveboxes"), qlong(args.size()), args.data())));
}

} // extern "C"

namespace qor {

// ATOM_GIMME gives each handler its arguments as a count and an atom array. The name "setboxrect"
// must stay equal to the one rect_invocation writes into its invocations.
void controller_geometry_addmethods(qorclass *c) {
    class_addmethod(c, as_method(setboxrect_msg), "setboxrect", ATOM_GIMME, 0);
    class_addmethod(c, as_method(fixwidth_msg), "fixwidth", ATOM_GIMME, 0);
    class_addmethod(c, as_method(alignboxes_msg), "alignboxes", ATOM_GIMME, 0);
    class_addmethod(c, as_method(alignboxes_specific_msg), "alignboxes_specific", ATOM_GIMME, 0);
    class_addmethod(c, as_method(distribute_msg), "distribute", ATOM_GIMME, 0);
    class_addmethod(c, as_method(moveboxes_msg), "moveboxes", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sizeboxes_msg), "sizeboxes", ATOM_GIMME, 0);
}

} // namespace qor
