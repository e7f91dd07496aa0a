/*
** patcher/controller/controller_lines.cpp
** Patch lines as undoable edits: making and removing them, completing a
** pending connection, connecting two boxes, lining up and routing lines,
** and moving their corner points, where the points before and after are
** kept in one step so that its undo puts the old points back.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "patcher/geometry/geometry_hooks.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <memory>
#include <unordered_set>

namespace {

using qor::controller_record;

// Keeps changes to patch lines undoable by recording, inside an edit transaction, one invocation
// that repeats the change and one that reverses it. Making and removing a line use the same two
// invocations with their roles swapped. Corner edits store the "midpoints" attribute twice
// instead, once before the change for undo and once after it for redo. The message handlers unpack
// their atoms and return error numbers cast to pointers, while the exported functions resolve the
// atoms to line objects before they touch anything.
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// The output keeps the order of the input, and an empty list gives an empty vector, so the callee
// then gets a count of 0.
std::vector<atom> as_atoms(const std::vector<object *> &objects) {
    std::vector<atom> out(objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        atom_setobj(&out[i], objects[i]);
    return out;
}

// Both invocations are built from the same lines, and made only decides which of them is the redo
// and which the undo. The line objects must still exist at this point, so a removal has to record
// before it frees them.
void record_line_pair(object *c, const std::vector<object *> &lines, bool made) {
    std::vector<atom> atoms = as_atoms(lines);
    invocation *add = jpatchercontroller_create_newlines_invocation(c, qlong(atoms.size()),
                                                                    atoms.data());
    invocation *remove = jpatchercontroller_create_removelines_invocation(
        c, qlong(atoms.size()), atoms.data());
    qor::controller_record_do(c, made ? add : remove);
    qor::controller_record_undo(c, made ? remove : add);
}

// Each argument goes to the patcher's "newpatchline" by itself, and one that yields no line is
// skipped: three arguments may make two lines. The answer is -1 when no line came of it at all,
// otherwise null, which reads as error 0.
void *newlines_msg(object *c, symbol *, qlong argc, atom *argv) {
    jpatchercontroller *x = controller_record(c);
    if (!x || argc < 1)
        return as_result(-1);
    // The undo name follows the number of arguments, since the lines are not made yet.
    qor::EditTransaction t(c, gensym(argc == 1 ? "insertline" : "insertlines"));
    std::vector<object *> made;
    for (qlong i = 0; i < argc; i++) {
        atom result;
        // Set to null first, so that a patcher that leaves the result alone reads as "no line" and
        // not as an uninitialised pointer.
        atom_setobj(&result, nullptr);
        object_method_typed(x->c_patcher, gensym("newpatchline"), 1, argv + i, &result);
        if (auto *line = static_cast<object *>(atom_getobj(&result)))
            made.push_back(line);
    }
    // New lines join the view's selection, but not while controller_logreplay() holds, and not
    // when the controller has no view.
    if (x->c_view && !qor::controller_logreplay(c))
        for (object *line : made) {
            qlong n = 0;
            atom *sel = nullptr;
            // The selection is read again for every line, because the pass before has just written
            // it. With two lines selected and three made, the lists written back have 3, 4 and 5
            // entries.
            object_attr_getvalueof(x->c_view, gensym("selectedlines"), &n, &sel);
            std::vector<atom> all(sel, sel + n);
            if (sel)
                sysmem_freeptr(sel);
            atom a;
            atom_setobj(&a, line);
            all.push_back(a);
            object_attr_setvalueof(x->c_view, gensym("selectedlines"), qlong(all.size()),
                                   all.data());
        }
    if (t.opened() && !made.empty())
        record_line_pair(c, made, true);
    return made.empty() ? as_result(-1) : nullptr;
}

void *removelines_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_removelines(c, argc, argv));
}

// The arguments are the pending line, the box to end at and the inlet number, in that order.
void *completeconnection_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    return as_result(jpatchercontroller_completeconnection(
        c, static_cast<object *>(atom_getobj(argv)), static_cast<object *>(atom_getobj(argv + 1)),
        atom_getlong(argv + 2)));
}

// "alignlines" and "route": every line's corner points before and after.
void reshape_lines(object *c, symbol *command, symbol *message, qlong argc, atom *argv) {
    // The lines are resolved once, and the same list serves both snapshots and the messages, so
    // the points before and after belong to the same lines.
    std::vector<object *> lines = qor::controller_resolve(c, argc, argv);
    qor::EditTransaction t(c, nullptr, command, true);
    std::vector<atom> atoms = as_atoms(lines);
    if (t.opened())
        jpatchercontroller_savelinemidpoints(c, 0, qlong(atoms.size()), atoms.data());
    // The message changes the corner points in place. The undo snapshot therefore has to be taken
    // above this loop and the redo snapshot below it.
    for (object *line : lines)
        object_method(line, message);
    if (t.opened())
        jpatchercontroller_savelinemidpoints(c, 1, qlong(atoms.size()), atoms.data());
}

// The message that comes in is "alignlines", but the command of the transaction and the message
// sent to the lines are both "lineup".
void *alignlines_msg(object *c, symbol *, qlong argc, atom *argv) {
    reshape_lines(c, gensym("lineup"), gensym("lineup"), argc, argv);
    return nullptr;
}

void *route_msg(object *c, symbol *, qlong argc, atom *argv) {
    reshape_lines(c, gensym("route"), gensym("route"), argc, argv);
    return nullptr;
}

// Corner-point edits of one or more lines: the points before and after go
// into the same transaction, so that the step they make restores them.
template <typename Edit>
qerr edit_midpoints(object *c, const char *key, bool record, const std::vector<object *> &lines,
                    Edit edit) {
    // A replayed edit still changes the lines but is not recorded again, even if the caller asked
    // for a record.
    bool rec = record && !qor::controller_replaying(c);
    std::vector<atom> atoms = as_atoms(lines);
    // Held by pointer so that the transaction exists only when recording, yet outlives the if
    // block: the second savelinemidpoints below needs the command to be open still.
    std::unique_ptr<qor::EditTransaction> t;
    if (rec) {
        t = std::make_unique<qor::EditTransaction>(c, gensym(key));
        jpatchercontroller_savelinemidpoints(c, 0, qlong(atoms.size()), atoms.data());
    }
    for (object *line : lines)
        edit(line);
    if (rec)
        jpatchercontroller_savelinemidpoints(c, 1, qlong(atoms.size()), atoms.data());
    // What the lines made of the edit is not passed on; the callers have already turned away a
    // missing controller and an empty list.
    return 0;
}

// Horizontal centre of an inlet or outlet in the patcher's coordinates. The placement is relative
// to the box, so a box at x 100 with an outlet at 10 that is 8 wide gives 100 + 10 + 4 = 114.
// Without a placement hook, or when the hook reports an error, the box's left edge stands in.
double io_centre(object *box, qlong index, bool outlet) {
    qrect r = {0, 0, 0, 0}, place = {0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    auto place_io = qor::geometry_hooks().box_ioplacement;
    if (!place_io || place_io(box, nullptr, index, &place, outlet ? 1 : 0) != 0)
        return r.x;
    return r.x + place.x + place.width / 2;
}

} // namespace

extern "C" {

// Nothing resolved means -1 before a transaction is opened, so no empty step is made. The lines
// are freed here, and pointers to them are invalid afterwards.
qerr jpatchercontroller_removelines(object *c, qlong count, atom *lines) {
    std::vector<object *> found = qor::controller_resolve(c, count, lines);
    if (found.empty())
        return -1;
    // The key depends on how many lines were found, not on count: two atoms of which one resolves
    // give "removeline".
    qor::EditTransaction t(c, gensym(found.size() == 1 ? "removeline" : "removelines"));
    // Must come before the loop that frees the lines, since the invocations are built from the
    // line objects.
    if (t.opened())
        record_line_pair(c, found, false);
    for (object *line : found)
        object_free(line);
    return 0;
}

// Ends a pending line at an inlet. On success the line is recorded as a newly made one, so undo
// removes it altogether and does not turn it back into a pending one.
qerr jpatchercontroller_completeconnection(object *c, object *line, object *box, qlong inlet) {
    if (!controller_record(c) || !line || !box)
        return -1;
    qor::EditTransaction t(c, gensym("connect"));
    atom args[2];
    atom_setobj(args, box);
    atom_setlong(args + 1, inlet);
    atom rv;
    // Starts at -1, so a line that gives no answer counts as a failure and is not recorded.
    atom_setlong(&rv, -1);
    object_method_typed(line, gensym("completeconnection"), 2, args, &rv);
    qerr answer = qerr(atom_getlong(&rv));
    if (answer == 0 && t.opened())
        record_line_pair(c, {line}, true);
    return answer;
}

// Takes the patcher, not the controller, and records nothing itself;
// jpatchercontroller_connectobjects adds the undo step around it.
qerr jpatchercontroller_doconnectobj(object *p, object *box1, qlong outlet, object *box2,
                                     qlong inlet, qlong ignored, qlong colour, qlong hidden) {
    return jpatcher_connectobj(p, box1, outlet, box2, inlet, ignored, colour, hidden);
}

// Connects two boxes unless that very connection exists already, in which case it answers 0 and
// adds no step.
qerr jpatchercontroller_connectobjects(object *c, object *box1, qlong outlet, object *box2,
                                       qlong inlet, symbol *key) {
    jpatchercontroller *x = controller_record(c);
    if (!x || !box1 || !box2)
        return -1;
    if (jpatcher_getpatchline(x->c_patcher, box1, outlet, box2, inlet))
        return 0;
    qerr err = jpatchercontroller_doconnectobj(x->c_patcher, box1, outlet, box2, inlet, 0, 0, 0);
    // During a replay the connection is made but not recorded, as the step being replayed already
    // holds it.
    if (qor::controller_replaying(c))
        return err;
    // Connecting gives back only an error number, so the line is looked up again by its two ends.
    // If there is none, no step is made.
    object *line = jpatcher_getpatchline(x->c_patcher, box1, outlet, box2, inlet);
    if (line) {
        // A caller may pass a key to name the step after its own edit; without one the step is
        // named "insertobject".
        qor::EditTransaction t(c, key ? key : gensym("insertobject"));
        record_line_pair(c, {line}, true);
    }
    return err;
}

qerr jpatchercontroller_savelinemidpoints(object *c, qlong todo, qlong count, atom *lines) {
    if (!jpatchercontroller_opencommand(c))
        return -1;
    for (object *line : qor::controller_resolve(c, count, lines)) {
        qlong n = 0;
        atom *values = nullptr;
        object_attr_getvalueof(line, gensym("midpoints"), &n, &values);
        // The record names the line by its moniker and not by pointer, because undoing and redoing
        // a removal makes a new object in place of the old one.
        std::vector<atom> args = qor::controller_monikers(c, {line});
        // A line without a moniker can't be named in a record and is left out, but its value array
        // has to be freed all the same.
        if (args.empty()) {
            if (values)
                sysmem_freeptr(values);
            continue;
        }
        // Copied out before args is reused, as assign() overwrites the element it sits in.
        atom moniker = args[0];
        args.assign(3, atom{});
        atom_setsym(&args[0], gensym("midpoints"));
        atom_setlong(&args[1], -1);
        atom_setlong(&args[2], n);
        // The finished message is the attribute name, -1, the value count, the values and last the
        // moniker. Four values make 3 + 4 + 1 = 8 atoms. The values are copied here, so the array
        // can be freed right after.
        args.insert(args.end(), values, values + n);
        args.push_back(moniker);
        if (values)
            sysmem_freeptr(values);
        invocation *i = qor::controller_invocation(c, "setattr", args);
        if (todo)
            qor::controller_record_do(c, i, qor::controller_match_attr, qor::controller_key_attr);
        else
            qor::controller_record_undo(c, i, qor::controller_match_attr,
                                        qor::controller_key_attr);
    }
    return 0;
}

// Shifts the corner points of the lines by dx and dy. With record 0 the lines move without leaving
// a step.
qerr jpatchercontroller_movelines(object *c, qlong record, qlong count, atom *lines, double dx,
                                  double dy) {
    std::vector<object *> found = qor::controller_resolve(c, count, lines);
    if (!controller_record(c) || found.empty())
        return -1;
    return edit_midpoints(c, "movelines", record != 0, found, [&](object *line) {
        atom xy[2];
        atom_setfloat(xy, dx);
        atom_setfloat(xy + 1, dy);
        object_method_typed(line, gensym("offsetmidpoints"), 2, xy, nullptr);
    });
}

// A null line becomes a count of 0, which resolves to nothing and ends in -1. The step shares the
// key "movelines" with whole-line moves.
qerr jpatchercontroller_movesegment(object *c, atom *line, qlong record, qlong segment, double dx,
                                    double dy) {
    std::vector<object *> found = qor::controller_resolve(c, line ? 1 : 0, line);
    if (!controller_record(c) || found.empty())
        return -1;
    return edit_midpoints(c, "movelines", record != 0, found, [&](object *l) {
        atom args[3];
        atom_setlong(args, segment);
        atom_setfloat(args + 1, dx);
        atom_setfloat(args + 2, dy);
        atom rv;
        object_method_typed(l, gensym("movesegment"), 3, args, &rv);
    });
}

// Always asks for a record; edit_midpoints still drops it during a replay.
qerr jpatchercontroller_removesegment(object *c, atom *line, qlong segment) {
    std::vector<object *> found = qor::controller_resolve(c, line ? 1 : 0, line);
    if (!controller_record(c) || found.empty())
        return -1;
    return edit_midpoints(c, "removesegment", true, found, [&](object *l) {
        atom a;
        atom_setlong(&a, segment);
        object_method_typed(l, gensym("removesegment"), 1, &a, nullptr);
    });
}

// Straightens the connections among the chosen boxes by moving boxes sideways; y is never changed.
// The lines are taken in the order the patcher lists them, and each one moves at most one of its
// two boxes.
void jpatchercontroller_alignconnections_imp(object *c, void *, qlong count, atom *boxes) {
    jpatchercontroller *x = controller_record(c);
    if (!x)
        return;
    std::vector<object *> chosen = qor::controller_resolve(c, count, boxes);
    std::vector<atom> atoms = as_atoms(chosen);
    qlong n = 0;
    atom *lines = nullptr;
    jpatcher_getfullyconnectedlines(x->c_patcher, qlong(atoms.size()), atoms.data(), &n, &lines);
    std::unordered_set<object *> marked;
    std::unique_ptr<qor::EditTransaction> t;
    for (qlong i = 0; i < n; i++) {
        auto *line = static_cast<object *>(atom_getobj(lines + i));
        qlong outlet = jpatchline_get_outletnum(line), inlet = jpatchline_get_inletnum(line);
        // Only lines that use the first outlet or the first inlet count; one from outlet 1 to
        // inlet 2 moves nothing.
        if (outlet != 0 && inlet != 0)
            continue;
        object *src = jpatchline_get_box1(line), *dst = jpatchline_get_box2(line);
        // Measured anew for each line, since earlier lines may have moved either box. An outlet
        // centre at 120 over an inlet centre at 100 gives 20: the lower box goes 20 right, or the
        // upper one 20 left.
        double diff = io_centre(src, outlet, true) - io_centre(dst, inlet, false);
        // Opened at the first line that qualifies, so a selection without such a line opens no
        // transaction.
        if (!t)
            t = std::make_unique<qor::EditTransaction>(c, nullptr, gensym("lineupconnections"),
                                                       true);
        // The source moves when the line enters an inlet other than the first and the source is
        // not marked; otherwise the destination moves unless it is marked. The box that stayed put
        // is marked and later lines leave it in place, which keeps straightened lines straight. If
        // the box due to move is marked and the fallback is too, nothing moves.
        if (inlet != 0 && !marked.count(src)) {
            marked.insert(dst);
            qor::controller_moveby(c, {src}, gensym("patching_rect"), -diff, 0);
        } else if (!marked.count(dst)) {
            marked.insert(src);
            qor::controller_moveby(c, {dst}, gensym("patching_rect"), diff, 0);
        }
    }
    if (lines)
        sysmem_freeptr(lines);
}

} // extern "C"

namespace qor {

// All five are ATOM_GIMME methods, which get the bare argument list, so the handlers check the
// argument count themselves.
void controller_lines_addmethods(qorclass *c) {
    class_addmethod(c, as_method(newlines_msg), "newlines", ATOM_GIMME, 0);
    class_addmethod(c, as_method(removelines_msg), "removelines", ATOM_GIMME, 0);
    class_addmethod(c, as_method(completeconnection_msg), "completeconnection", ATOM_GIMME, 0);
    class_addmethod(c, as_method(alignlines_msg), "alignlines", ATOM_GIMME, 0);
    class_addmethod(c, as_method(route_msg), "route", ATOM_GIMME, 0);
}

} // namespace qor
