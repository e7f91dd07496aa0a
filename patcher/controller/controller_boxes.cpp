/*
** patcher/controller/controller_boxes.cpp
** Creating and removing boxes as undoable edits: "newobjects" sends each
** box dictionary to the patcher and then treats the new boxes by the
** creation flags (selection, front, visible area, collisions, automatic
** connection), records how to remove and re-create them and hands each
** new box to the recent list;
** "removeobjects" records how to bring the boxes back, and is refused
** while the message debugger stands in one of their objects.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"

#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/scripting/patcher_scripting.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace {

using qor::controller_record;

std::vector<atom> as_atoms(const std::vector<object *> &objects) {
    std::vector<atom> out(objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        atom_setobj(&out[i], objects[i]);
    return out;
}

// Both rectangles are x, y, width, height. The comparisons are strict, so touching edges do not
// count: {0, 0, 10, 10} and {10, 0, 5, 5} fail on 10 < 10. The collision search relies on this,
// since it puts its test area exactly against the right edge of what it hit.
bool rects_intersect(const double a[4], const double b[4]) {
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// A null view reads as having the flag off, so callers need no check of their own.
bool view_flag(object *view, const char *name) {
    return view && object_attr_getlong(view, gensym(name)) != 0;
}

// Typing starts for a lone box of one of three text classes, and only when c_autoeditnextbox was
// set beforehand. Several boxes made at once do not qualify.
bool opens_for_typing(jpatchercontroller *x, const std::vector<object *> &boxes) {
    if (!x->c_autoeditnextbox || boxes.size() != 1)
        return false;
    symbol *cls = object_classname(boxes[0]);
    return cls == gensym("newobj") || cls == gensym("message") || cls == gensym("comment");
}

// The line selection is emptied as well; setting the boxes alone would leave selected lines
// standing beside them.
void select_only(object *view, const std::vector<object *> &boxes) {
    std::vector<atom> atoms = as_atoms(boxes);
    object_attr_setvalueof(view, gensym("selectedlines"), 0, nullptr);
    object_attr_setvalueof(view, gensym("selectedboxes"), qlong(atoms.size()), atoms.data());
}

// The visible-area rule of a paste: boxes off the visible area land at its
// top-left corner plus the paste offset, which starts over when it has run
// past the area.
void keep_visible(jpatchercontroller *x, object *view, const std::vector<object *> &boxes,
                  symbol *rectname, double span[4]) {
    qrect visible = {0, 0, 0, 0};
    object_method(view, gensym("getvisiblecanvasrect"), &visible);
    // The offset is tested before the visibility check, so it can start over even when the boxes
    // turn out to be visible and stay put.
    if (x->c_pasteoffset[0] > visible.x + visible.width - 50 ||
        x->c_pasteoffset[1] > visible.y + visible.height - 50)
        x->c_pasteoffset[0] = x->c_pasteoffset[1] = 15;
    double v[4] = {visible.x, visible.y, visible.width, visible.height};
    if (rects_intersect(span, v))
        return;
    // With a visible area at 100, 200 and an offset of 15, 15, a span starting at 2000, 50 gets dx
    // = -1885 and dy = 165 and lands at 115, 215. One shift serves the whole group, so the boxes
    // keep their places relative to each other.
    double dx = x->c_pasteoffset[0] + visible.x - span[0];
    double dy = x->c_pasteoffset[1] + visible.y - span[1];
    qor::controller_moveby(&x->c_ob, boxes, rectname, dx, dy);
    // The caller goes on using the span for the later moves and the scrolling, so it has to follow
    // the boxes.
    span[0] += dx;
    span[1] += dy;
}

// The view's typed "begineditbox": the box goes as an atom.
void begin_edit(object *view, object *box) {
    atom named;
    atom_setobj(&named, box);
    // A view that has no such method is passed over without an error.
    if (zgetfn(view, gensym("begineditbox")))
        object_method_typed(view, gensym("begineditbox"), 1, &named, nullptr);
}

void place_new_boxes(jpatchercontroller *x, object *view, qlong flags,
                     const std::vector<object *> &boxes) {
    object *c = &x->c_ob;
    bool replaying = qor::controller_replaying(c), logreplay = qor::controller_logreplay(c);
    // Undo and redo scroll to the boxes even without the flag, so that the user sees what changed;
    // replaying the log after a crash does not scroll at all.
    bool scroll = ((flags & NEWOBJ_SCROLL) || replaying) && !logreplay;
    bool keep = (flags & NEWOBJ_KEEPVISIBLE) && !logreplay;
    if (!view || !(keep || (flags & NEWOBJ_ATOFFSET) || (flags & NEWOBJ_ASSIGNPOSITION) || scroll))
        return;
    symbol *rectname = qor::controller_rectname_for(view);
    double span[4];
    if (!qor::controller_span(boxes, rectname, span))
        return;
    if (keep)
        keep_visible(x, view, boxes, rectname, span);
    if (flags & NEWOBJ_ATOFFSET) {
        qpt offset;
        jpatcher_getoffset(x->c_patcher, &offset);
        // The top-left corner of the whole span goes to the patcher's offset. A span at 40, 60
        // with an offset of 100, 100 moves every box by 60, 40.
        qor::controller_moveby(c, boxes, rectname, offset.x - span[0], offset.y - span[1]);
        span[0] = offset.x;
        span[1] = offset.y;
    }
    if (scroll) {
        qrect r = {span[0], span[1], span[2], span[3]};
        object_method(view, gensym("scrollviewtoshow"), &r, reinterpret_cast<void *>(qlong(1)));
    }
    if (flags & NEWOBJ_ASSIGNPOSITION)
        for (object *box : boxes)
            jpatchercontroller_assignboxposition(c, box);
}

void record_new_boxes(object *c, qlong flags, const std::vector<object *> &boxes) {
    // With no command open there is nothing to record into, which is the case when the boxes come
    // from an undo or redo.
    undoable_command *open = jpatchercontroller_opencommand(c);
    if ((flags & NEWOBJ_NORECORD) || !open)
        return;
    std::vector<atom> atoms = as_atoms(boxes);
    qor::controller_record_undo(c, jpatchercontroller_create_removeobjects_invocation(
                                       c, qlong(atoms.size()), atoms.data()));
    // NEWOBJ_ATOFFSET is taken out because the boxes have already been moved when they are saved
    // here. Left in, a redo would shift them again, to whatever the offset is by then.
    jpatchercontroller_saveboxes(c, open, open->c_do, flags & ~NEWOBJ_ATOFFSET,
                                 qlong(atoms.size()), atoms.data());
}

// Takes an optional number off the front of the arguments, advancing the caller's argc and argv.
// Arguments of 0, box, box give 0 and leave two atoms; if the first atom is not a number, the
// fallback is returned and nothing is consumed.
qlong leading_flag(qlong &argc, atom *&argv, qlong fallback) {
    if (argc > 0 && (argv->a_type == ATOM_LONG || argv->a_type == ATOM_FLOAT)) {
        qlong v = atom_getlong(argv);
        argc--;
        argv++;
        return v;
    }
    return fallback;
}

void *newobjects_msg(object *c, symbol *, qlong argc, atom *argv) {
    // A message with flags but no dictionaries passes this check with a count of 0, which
    // jpatchercontroller_newobjects answers with -1.
    if (argc < 1)
        return reinterpret_cast<void *>(qlong(-1));
    qlong flags = atom_getlong(argv);
    return reinterpret_cast<void *>(
        qlong(jpatchercontroller_newobjects(c, flags, argc - 1, argv + 1)));
}

void *removeobjects_msg(object *c, symbol *, qlong argc, atom *argv) {
    qlong refresh = leading_flag(argc, argv, 1);
    jpatchercontroller *x = controller_record(c);
    std::vector<object *> boxes = qor::controller_resolve(c, argc, argv);
    if (!x || boxes.empty())
        return reinterpret_cast<void *>(qlong(-1));
    symbol *key = gensym(boxes.size() == 1 ? "removeobject" : "removeobjects");
    std::vector<atom> atoms = as_atoms(boxes);
    // Asked before the transaction opens, so a refusal leaves no command behind and the boxes
    // untouched.
    if (jpatchercontroller_checkdebugstack(c, qlong(atoms.size()), atoms.data(), key->name) != 0)
        return nullptr;
    qor::EditTransaction t(c, key);
    if (object *view = jpatcher_get_firstview(x->c_patcher))
        object_method(view, gensym("freegroup_withboxes"), qlong(atoms.size()), atoms.data());
    if (t.opened())
        qor::controller_record_do(
            c, jpatchercontroller_create_removeobjects_invocation(c, qlong(atoms.size()), atoms.data()));
    // During undo or redo the command already exists, so its stored boxes are refreshed rather
    // than recorded anew. Undoing a creation removes boxes that a redo must make again, hence
    // c_do; redoing a removal needs the undo side, hence c_undo. This has to happen before
    // "remove", while the boxes can still be read.
    if (qor::controller_replaying(c)) {
        undoable_command *cmd = undomanager_currentcommand(x->c_undo);
        if (refresh && cmd)
            jpatchercontroller_refreshboxes(c, cmd, undomanager_insideundo(x->c_undo) ? cmd->c_do : cmd->c_undo,
                                            NEWOBJ_SELECT, qlong(atoms.size()), atoms.data());
        object_method_typed(x->c_patcher, gensym("remove"), qlong(atoms.size()), atoms.data(), nullptr);
        return nullptr;
    }
    undoable_command *open = jpatchercontroller_opencommand(c);
    // The boxes are removed only once they have been saved. If saving fails they stay, as undo
    // would have nothing to bring them back from.
    if (open && jpatchercontroller_saveboxes(c, open, open->c_undo, NEWOBJ_SELECT,
                                             qlong(atoms.size()), atoms.data()) == 0)
        object_method_typed(x->c_patcher, gensym("remove"), qlong(atoms.size()), atoms.data(), nullptr);
    return nullptr;
}

} // namespace

namespace qor {

void controller_beginlog(object *patcher) { jpatcher_beginlognewobjects(patcher); }

std::vector<object *> controller_loggedboxes(object *patcher) {
    std::vector<object *> out;
    qlong n = 0;
    atom *boxes = nullptr;
    if (jpatcher_getnewobjects(patcher, &n, &boxes) == QERR_NONE)
        for (qlong i = 0; i < n; i++)
            out.push_back(static_cast<object *>(atom_getobj(boxes + i)));
    // The array is the caller's to free, and is freed even when the call reported an error.
    if (boxes)
        sysmem_freeptr(boxes);
    return out;
}

void controller_endlog(object *patcher) { jpatcher_endlognewobjects(patcher); }

symbol *controller_rectname_for(object *view) {
    return view_flag(view, "presentation") ? gensym("presentation_rect") : gensym("patching_rect");
}

// Fills span as x, y, width, height of the area around all the boxes. On false the span is left
// unwritten, so callers must test the result before using it.
bool controller_span(const std::vector<object *> &boxes, symbol *rectname, double span[4]) {
    std::vector<atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    qrect r;
    if (jpatcher_boxrectspan(nullptr, rectname, qlong(atoms.size()), atoms.data(), &r) != 0)
        return false;
    span[0] = r.x;
    span[1] = r.y;
    span[2] = r.width;
    span[3] = r.height;
    return true;
}

void controller_moveby(object *c, const std::vector<object *> &boxes, symbol *rectname,
                       double dx, double dy) {
    // A zero move returns early, so it adds no rectangle change to the undo record.
    if (dx == 0 && dy == 0)
        return;
    for (object *box : boxes) {
        qrect r;
        // A box whose rectangle cannot be read is skipped and the others still move.
        if (jbox_get_rect_for_sym(box, rectname, &r) != 0)
            continue;
        r.x += dx;
        r.y += dy;
        atom a;
        atom_setobj(&a, box);
        jpatchercontroller_setboxrect(c, SETBOXRECT_RECORDOLD, &a, rectname, &r);
    }
}

// A box made anew, not one an undo or redo brings back, joins the recent
// list of its patcher's kind.
void record_recent(object *c, jpatchercontroller *x, object *box) {
    auto add = controller_hooks().objectcollection_addobject;
    if (!add || controller_replaying(c))
        return;
    symbol *ns = object_attr_getsym(x->c_patcher, gensym("classnamespace"));
    add(ns && ns->name[0] ? ns : gensym("box"), gensym("recent"), box);
}

} // namespace qor

extern "C" {

qerr jpatchercontroller_newobjects(object *c, qlong flags, qlong count, atom *dictionaries) {
    jpatchercontroller *x = controller_record(c);
    if (!x || count < 1 || !dictionaries)
        return -1;
    // The selection must be saved before any box is made, because processing the new boxes may
    // replace it. Automatic connection later reads the saved copy.
    if (flags & NEWOBJ_AUTOCONNECT)
        jpatchercontroller_saveselections(c);
    // The transaction stays open until this function returns, so that what
    // jpatchercontroller_processnewobjects records falls into the same undo step.
    qor::EditTransaction t(c, gensym(count == 1 ? "insertobject" : "insertobjects"));
    // The log must run before the first "newobject": processing takes its boxes from the log, not
    // from the results collected in the loop.
    qor::controller_beginlog(x->c_patcher);
    size_t made = 0;
    qerr err = 0;
    for (qlong i = 0; i < count; i++) {
        atom result;
        atom_setobj(&result, nullptr);
        err = object_method_typed(x->c_patcher, gensym("newobject"), 1, dictionaries + i, &result);
        // The box placed itself behind the box its "orderbefore" names.
        if (auto *box = static_cast<object *>(atom_getobj(&result))) {
            made++;
            qor::record_recent(c, x, box);
        }
    }
    jpatchercontroller_processnewobjects(c, x->c_view, flags);
    jpatchercontroller_freesavedselections(c);
    if (!x->c_keepnewobjects)
        qor::controller_endlog(x->c_patcher);
    // One box made is enough for success: if the second of three dictionaries fails, the answer is
    // still 0. When none was made, it is the last call's error, or -1 if that call reported none.
    return made == 0 ? (err ? err : -1) : 0;
}

object *jpatchercontroller_createobject(object *c, dictionary *box, qlong flags) {
    jpatchercontroller *x = controller_record(c);
    dictionary *outer = box ? dictionary_new() : nullptr;
    if (!x || !outer)
        return nullptr;
    dictionary_appenddictionary(outer, gensym("box"), &box->d_ob);
    atom a;
    atom_setobj(&a, outer);
    // Keeps jpatchercontroller_newobjects from ending the log, which is where the finished box is
    // read from afterwards. The former value is put back, and the log is then ended here instead.
    qlong keep = x->c_keepnewobjects;
    x->c_keepnewobjects = 1;
    jpatchercontroller_newobjects(c, flags, 1, &a);
    std::vector<object *> boxes = qor::controller_loggedboxes(x->c_patcher);
    x->c_keepnewobjects = keep;
    qor::controller_endlog(x->c_patcher);
    // The caller still owns the box dictionary.
    dictionary_chuckentry(outer, gensym("box"));
    object_free(outer);
    return boxes.empty() ? nullptr : boxes.front();
}

// Runs the message handler directly. As the first atom is a box and not a number, the refresh flag
// takes its default of 1. The result is -1 when there is no controller or no atom names a box; a
// refusal by the debugger check gives 0, like a removal.
qerr jpatchercontroller_removeobjects(object *c, qlong count, atom *boxes) {
    return qerr(reinterpret_cast<qlong>(removeobjects_msg(c, gensym("removeobjects"), count, boxes)));
}

void jpatchercontroller_processnewobjects(object *c, object *view, qlong flags) {
    jpatchercontroller *x = controller_record(c);
    if (!x)
        return;
    std::vector<object *> boxes = qor::controller_loggedboxes(x->c_patcher);
    if (boxes.empty()) {
        // The request to open the next box for typing holds for one creation, even one that made
        // nothing; otherwise it would carry over to an unrelated box.
        x->c_autoeditnextbox = 0;
        return;
    }
    bool edit = opens_for_typing(x, boxes);
    bool replaying = qor::controller_replaying(c), logreplay = qor::controller_logreplay(c);
    std::vector<atom> atoms = as_atoms(boxes);
    // Boxes made while the presentation is showing are added to it. This comes before placing,
    // which then works on "presentation_rect". A replay leaves the attribute alone.
    if (view && !replaying && view_flag(view, "presentation")) {
        atom on;
        atom_setlong(&on, 1);
        jpatchercontroller_setattr(c, qlong(atoms.size()), atoms.data(), gensym("presentation"), -1,
                                   1, &on);
    }
    // A box about to be opened for typing is not selected, nor is anything in a locked view.
    // Ordinary undo and redo do select; only the crash log replay does not.
    if (view && (flags & NEWOBJ_SELECT) && !logreplay && !edit && !view_flag(view, "locked"))
        select_only(view, boxes);
    if ((flags & NEWOBJ_BRINGTOFRONT) && !replaying)
        object_method_typed(x->c_patcher, gensym("bringtofront"), qlong(atoms.size()),
                            atoms.data(), nullptr);
    if (flags & NEWOBJ_FIXWIDTH)
        for (object *box : boxes)
            jpatchercontroller_dofixwidth(box, view);
    if ((flags & NEWOBJ_PROTOTYPENAME) && x->c_prototypename) {
        for (object *box : boxes)
            jbox_set_prototypename(box, x->c_prototypename);
        // The prototype name is used up by this creation, so the next boxes do not inherit it.
        x->c_prototypename = nullptr;
    }
    // The order matters from here on: placing sets the position, avoiding collisions corrects it,
    // automatic connection may move the box once more, and recording comes after them so that the
    // boxes are saved where they ended up.
    place_new_boxes(x, view, flags, boxes);
    if (flags & NEWOBJ_AVOIDCOLLISION)
        jpatchercontroller_movetoavoidcollision(c, qlong(atoms.size()), atoms.data(), view);
    if (flags & NEWOBJ_AUTOCONNECT)
        jpatchercontroller_autoconnectnewobjects(c, qlong(atoms.size()), atoms.data());
    record_new_boxes(c, flags, boxes);
    // Typing begins last, when the box has its final place and has been recorded.
    if (view && edit)
        begin_edit(view, boxes[0]);
    x->c_autoeditnextbox = 0;
}

// Looks for free space to the right only: the area around the boxes jumps past whatever it
// overlaps until it hits nothing, and then the boxes move once by the total.
void jpatchercontroller_movetoavoidcollision(object *c, qlong count, atom *boxes, object *view) {
    jpatchercontroller *x = controller_record(c);
    std::vector<object *> moved = qor::controller_resolve(c, count, boxes);
    symbol *rectname = qor::controller_rectname_for(view);
    double test[4];
    if (!x || !qor::controller_span(moved, rectname, test))
        return;
    // A margin of 3 on each side keeps the boxes from ending up flush against a neighbour.
    test[0] -= 3;
    test[1] -= 3;
    test[2] += 6;
    test[3] += 6;
    std::vector<object *> others;
    qlong n = 0;
    atom *all = nullptr;
    jpatcher_getboxes(x->c_patcher, &n, &all);
    if (all)
        for (qlong i = 0; i < n; i++) {
            auto *box = static_cast<object *>(atom_getobj(all + i));
            // The moved boxes are left out, as they would otherwise collide with themselves.
            if (std::find(moved.begin(), moved.end(), box) == moved.end())
                others.push_back(box);
        }
    if (all)
        sysmem_freeptr(all);
    double shift = 0;
    for (;;) {
        std::vector<object *> hit;
        for (object *box : others) {
            qrect r;
            double rr[4];
            if (jbox_get_rect_for_sym(box, rectname, &r) != 0)
                continue;
            rr[0] = r.x, rr[1] = r.y, rr[2] = r.width, rr[3] = r.height;
            if (rects_intersect(test, rr))
                hit.push_back(box);
        }
        double span[4];
        if (hit.empty() || !qor::controller_span(hit, rectname, span))
            break;
        // The step reaches the right edge of everything hit. A box at 100 that is 50 wide tests
        // from 97 to 153; a neighbour from 120 to 180 gives 180 - 97 = 83, so the box lands at
        // 183, 3 clear of it. The next round may hit further boxes at the new place.
        double step = span[0] + span[2] - test[0];
        // Without a step forward the loop would not end; the shift gathered so far is still
        // applied.
        if (step <= 0)
            break;
        test[0] += step;
        shift += step;
        if (shift > 500)
            return; // too crowded: the boxes stay where they are
    }
    qor::controller_moveby(c, moved, rectname, shift, 0);
}

// Sets an absolute position from c_assignedposition and keeps the size. It works on
// "patching_rect" whatever the view shows, and several boxes passed in turn all get the same spot.
void jpatchercontroller_assignboxposition(object *c, object *box) {
    jpatchercontroller *x = controller_record(c);
    qrect r;
    if (!x || jbox_get_patching_rect(box, &r) != 0)
        return;
    r.x = x->c_assignedposition[0];
    r.y = x->c_assignedposition[1];
    atom a;
    atom_setobj(&a, box);
    jpatchercontroller_setboxrect(c, 0, &a, gensym("patching_rect"), &r);
}

} // extern "C"

namespace qor {

// Both messages take a free argument list, so the handlers check the count and types themselves.
void controller_boxes_addmethods(qorclass *c) {
    class_addmethod(c, as_method(newobjects_msg), "newobjects", ATOM_GIMME, 0);
    class_addmethod(c, as_method(removeobjects_msg), "removeobjects", ATOM_GIMME, 0);
}

} // namespace qor
