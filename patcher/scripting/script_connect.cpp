/*
** patcher/scripting/script_connect.cpp
** Patch lines by scripting: "connect", "connectcolor", "disconnect" and
** "sendpatchline" between boxes named in the patcher, through the
** patcher's own line operations, telling the source outlet afterwards.
*/
#include "patcher/scripting/patcher_scripting.h"

#include "patcher/geometry/geometry_hooks.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <vector>

using namespace qor;

namespace {

// Turns script arguments into two box-and-index ends and hands them as atoms to the patcher's line
// operations. The first four atoms must already be checked as symbol, long, symbol, long, because
// named_ends reads them unchecked. Connecting and disconnecting notify the source outlet only
// after success; sendpatchline notifies nothing. The limit here covers its whole list, the four
// end atoms included.
constexpr qlong max_line_atoms = 256;

struct LineArgs {
    object *box1;
    qlong outlet;
    object *box2;
    qlong inlet;
};

LineArgs named_ends(object *p, atom *argv) {
    return {script_namedbox(p, atom_getsym(argv)), atom_getlong(argv + 1),
            script_namedbox(p, atom_getsym(argv + 2)), atom_getlong(argv + 3)};
}

// The box layer's outlet-to-inlet test; without it any two distinct boxes
// join at numbers that are not negative.
bool can_join(object *p, const LineArgs &l) {
    // A line that already exists counts as not joinable, so script_connect has to tell that case
    // from a real failure.
    if (!l.box1 || !l.box2 || l.outlet < 0 || l.inlet < 0 ||
        jpatcher_getpatchline(p, l.box1, l.outlet, l.box2, l.inlet))
        return false;
    // The hook takes the destination box before the source box, but the outlet before the inlet.
    auto joins = geometry_hooks().box_outletcanconnecttoinlet;
    return joins ? joins(l.box2, l.box1, l.outlet, l.inlet) : l.box1 != l.box2;
}

void four_atoms(const LineArgs &l, atom out[4]) {
    atom_setobj(out, l.box1);
    atom_setlong(out + 1, l.outlet);
    atom_setobj(out + 2, l.box2);
    atom_setlong(out + 3, l.inlet);
}

outlet *source_outlet(const LineArgs &l) {
    return outlet_nth(script_boxobject(l.box1), l.outlet);
}

} // namespace

namespace qor {

void script_connect(object *p, bool hidden, qlong argc, atom *argv, bool colour) {
    LineArgs l = named_ends(p, argv);
    if (!can_join(p, l)) {
        // An existing line is passed over silently. The message prints names from argv because
        // either box may be null.
        if (!(l.box1 && l.box2 && jpatcher_getpatchline(p, l.box1, l.outlet, l.box2, l.inlet)))
            post("script connect: can't make connection (%s %lld -> %s %lld)",
                 atom_getsym(argv)->name, (long long)l.outlet, atom_getsym(argv + 2)->name,
                 (long long)l.inlet);
        return;
    }
    atom a[5];
    four_atoms(l, a);
    // The fifth slot holds a colour or the hidden mark -1, never both: with colour set, hidden is
    // ignored.
    qlong n = 4;
    if (colour) {
        if (!jpatcher_script_validate_args(argc, argv, 5, ATOM_SYM, ATOM_LONG, ATOM_SYM,
                                           ATOM_LONG, ATOM_LONG))
            return;
        a[n++] = argv[4];
    } else if (hidden) {
        atom_setlong(a + n++, -1);
    }
    if (jpatcher_connect(p, gensym("connect"), n, a) != QERR_NONE)
        return;
    if (outlet *o = source_outlet(l))
        outlet_notify(o);
    else if (!colour)
        error("script connect: NULL outlet returned");
}

void script_disconnect(object *p, atom *argv) {
    LineArgs l = named_ends(p, argv);
    atom a[4];
    four_atoms(l, a);
    // An unknown box name and a missing line end in the same error.
    if (!l.box1 || !l.box2 || jpatcher_disconnect(p, gensym("disconnect"), 4, a) != QERR_NONE) {
        error("script disconnect: connection not found");
        return;
    }
    if (outlet *o = source_outlet(l))
        outlet_notify(o);
}

void script_sendpatchline(object *p, qlong argc, atom *argv) {
    LineArgs l = named_ends(p, argv);
    if (!l.box1 || !l.box2)
        return;
    std::vector<atom> a(4);
    four_atoms(l, a.data());
    // With argc 300, copying stops at 256 atoms: 252 extras go through and the rest are dropped
    // silently.
    for (qlong i = 4; i < argc && qlong(a.size()) < max_line_atoms; i++)
        a.push_back(argv[i]);
    jpatcher_sendpatchline(p, gensym("sendpatchline"), qlong(a.size()), a.data());
}

} // namespace qor
