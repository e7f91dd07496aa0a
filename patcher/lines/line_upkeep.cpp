/*
** patcher/lines/line_upkeep.cpp
** Keeping lines in step with their boxes: freeing the lines of a removed
** inlet or outlet, saving a box's lines as dictionaries and restoring
** them, and the per-line callbacks run when boxes move, change or go.
*/
#include "patcher/lines/patcher_lines.h"

#include "patcher/lines/lines_internal.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

using namespace qor;

namespace {

// The order matters: the hook and the line's own "straighten" run before the ends are told, so
// they hear of the line after its update. Type 2 is also the one type line_tell_ends still passes
// on when a line_report hook is set.
void relay(object *line) {
    if (patchers_hooks().line_update)
        patchers_hooks().line_update(line);
    object_method(line, gensym("straighten"));
    line_tell_ends(line, 2);
}

// A line as {"patchline": {...}}, written by the line itself; none for
// a line missing an end.
dictionary *line_dictionary(object *line) {
    LineEnds ends = line_ends_of(line);
    symbol *write = gensym("appendtodictionary");
    if (!ends.box1 || !ends.box2 || !object_getmethod(line, write))
        return nullptr;
    dictionary *inner = dictionary_new();
    dictionary *outer = inner ? dictionary_new() : nullptr;
    // Reached with inner set when only the second dictionary failed, so inner has to be freed
    // here.
    if (!outer) {
        if (inner)
            object_free(inner);
        return nullptr;
    }
    object_method(line, write, inner);
    // The same key jpatcher_newpatchline looks for, which lets jpatcher_restorelines take these
    // dictionaries back unchanged.
    dictionary_appenddictionary(outer, gensym("patchline"), &inner->d_ob);
    return outer;
}

} // namespace

extern "C" {

qerr jpatcher_freelinesconnectedto(object *p, object *box, qlong flag, void *inlet_or_outlet) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return QERR_NONE;
    PatchersHooks &h = patchers_hooks();
    // Lines go while the inlet or outlet still exists, since line_joins is asked about it. The
    // callback frees the very line being visited, so each_line has to allow removal during its
    // walk.
    if (inlet_or_outlet && h.line_joins)
        each_line(x, [&](object *line) {
            if (h.line_joins(line, inlet_or_outlet))
                object_free(line);
        });
    // With flag zero only the lines are freed, and the inlet or outlet stays.
    if (!flag || !inlet_or_outlet)
        return QERR_NONE;
    object_free(inlet_or_outlet);
    if (box) {
        // The box's remaining lines are brought up to date after the inlet or outlet is gone, and
        // only then are the notice and the redraw sent.
        each_line(x, [&](object *line) { jpatchline_updateifconnected_func(line, box); });
        jpatcher_boxnotify(p, box, gensym("inletoutlet"));
        patcher_spoolredraw(p);
    }
    return QERR_NONE;
}

qerr jpatcher_linestodictionaries(object *, qlong argc, atom *lines, qlong *count,
                                  atom **dictionaries) {
    if (!count || !dictionaries)
        return QERR_GENERIC;
    *count = 0;
    *dictionaries = nullptr;
    if (argc <= 0 || !lines)
        return QERR_NONE;
    // Room for one dictionary per line given. Lines that yield none are passed over without a gap:
    // of three lines with one missing an end, two atoms are filled and count is 2.
    auto *out = static_cast<atom *>(sysmem_newptr(argc * qlong{sizeof(atom)}));
    if (!out)
        return QERR_OUTOFMEM;
    qlong n = 0;
    for (qlong i = 0; i < argc; i++)
        if (dictionary *d = line_dictionary(static_cast<object *>(atom_getobj(lines + i))))
            atom_setobj(out + n++, d);
    // A zero count always goes with a null array, so the caller has nothing to free.
    if (n == 0) {
        sysmem_freeptr(out);
        return QERR_NONE;
    }
    *count = n;
    *dictionaries = out;
    return QERR_NONE;
}

qerr jpatcher_baglines(object *p, object *box, qlong *count, atom **lines) {
    if (!count || !lines)
        return QERR_GENERIC;
    *count = 0;
    *lines = nullptr;
    atom a;
    atom_setobj(&a, box);
    qlong n = 0;
    atom *found = nullptr;
    // With this box alone marked, the answer is the lines that have it at either end, each once
    // even if it joins the box to itself.
    qerr err = jpatcher_getsemiconnectedlines(p, 1, &a, &n, &found);
    if (err || n == 0)
        return err;
    err = jpatcher_linestodictionaries(p, n, found, count, lines);
    // Only the array of lines is freed, whether or not the conversion worked; the lines stay in
    // the patcher, and the dictionaries go to the caller.
    sysmem_freeptr(found);
    return err;
}

qerr jpatcher_restorelines(object *p, qlong argc, atom *argv) {
    if (!patcher_record(p) || argc <= 0 || !argv)
        return QERR_GENERIC;
    // Takes the atoms jpatcher_linestodictionaries makes. An entry that gives no line does not
    // stop the rest, and made is not looked at, so QERR_NONE does not promise that each line came
    // back.
    for (qlong i = 0; i < argc; i++) {
        atom made;
        jpatcher_newpatchline(p, gensym("newpatchline"), 1, argv + i, &made);
    }
    return QERR_NONE;
}

void jpatchline_updateifconnected_func(object *line, object *box) {
    LineEnds ends = line_ends_of(line);
    // The null test keeps a line with a missing end from matching a null box.
    if (box && (ends.box1 == box || ends.box2 == box)) {
        relay(line);
        // The patcher is not passed in, so it is looked up from the box under "#P"; without one
        // the line is still updated but no notice goes out.
        void *p = nullptr;
        object_obex_lookup(box, gensym("#P"), &p);
        if (p)
            jpatcher_linenotify(static_cast<object *>(p), line, gensym("linechanged"));
    }
}

// Relies on the caller having marked the boxes. A line with both ends marked is updated once,
// which spares the double work of calling jpatchline_updateifconnected_func for each box.
void jpatchline_updateifboxmarked_func(object *line, object *p) {
    LineEnds ends = line_ends_of(line);
    if (jpatcher_box_checktemp(p, ends.box1) || jpatcher_box_checktemp(p, ends.box2)) {
        relay(line);
        jpatcher_linenotify(p, line, gensym("linechanged"));
    }
}

void jpatcher_freeifconnected_func(object *line, object *box) {
    LineEnds ends = line_ends_of(line);
    if (box && (ends.box1 == box || ends.box2 == box))
        object_free(line);
}

// Once per occurrence of the destination in the moved set: moving both
// ends together carries the midpoints along with them.
void jpatcher_offsetlines(object *line, jpatcher_linemove *move) {
    // A line without midpoints has nothing of its own to shift.
    if (!move || object_attr_getlong(line, gensym("nummidpoints")) == 0)
        return;
    LineEnds ends = line_ends_of(line);
    // Only the source's turn counts. If A and B both move and a line runs from A to B, it shifts
    // when move->box is A and is left alone when it is B, so the midpoints do not move twice.
    if (ends.box1 != move->box)
        return;
    for (qlong i = 0; move->boxes && i < move->count; i++)
        if (atom_getobj(move->boxes + i) == ends.box2) {
            atom xy[2];
            atom_setfloat(xy, move->dx);
            atom_setfloat(xy + 1, move->dy);
            object_method_typed(line, gensym("offsetmidpoints"), 2, xy, nullptr);
        }
}

// Sends the notice alone, without the straightening and telling of ends that relay does.
void jpatcher_updateline_func(object *line, object *p) {
    jpatcher_linenotify(p, line, gensym("linechanged"));
}

} // extern "C"
