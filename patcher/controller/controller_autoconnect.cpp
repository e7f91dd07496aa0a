/*
** patcher/controller/controller_autoconnect.cpp
** Automatic connection of a new box to what was selected before it was
** made: to the one selected box (above it: the new box feeds it; below:
** it feeds the new box), or into the one selected patch line, which is
** split so that the new box stands between its ends.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "patcher/lines/patcher_lines.h"

#include "qor/atom.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

// The mouse position and the "autoconnectusesmouseposition" preference
// reach the patcher once windows give them; until then the layout of the
// two boxes decides, as with the preference off.
void connect_to_box(object *c, object *selected, object *made) {
    qrect s, m;
    if (jbox_get_patching_rect(selected, &s) != 0 || jbox_get_patching_rect(made, &m) != 0)
        return;
    if (m.y < s.y)
        jpatchercontroller_connectobjects(c, made, 0, selected, 0, nullptr);
    else
        jpatchercontroller_connectobjects(c, selected, 0, made, 0, nullptr);
}

void split_line(jpatchercontroller *x, object *line, object *made) {
    object *c = &x->c_ob;
    object *src = jpatchline_get_box1(line), *dst = jpatchline_get_box2(line);
    qlong outlet = jpatchline_get_outletnum(line), inlet = jpatchline_get_inletnum(line);
    qrect a, b, m;
    if (!src || !dst || jbox_get_patching_rect(src, &a) || jbox_get_patching_rect(dst, &b) ||
        jbox_get_patching_rect(made, &m))
        return;
    m.y = (a.y + b.y) / 2;
    atom boxatom;
    atom_setobj(&boxatom, made);
    jpatchercontroller_setboxrect(c, 0, &boxatom, gensym("patching_rect"), &m);
    atom lineatom;
    atom_setobj(&lineatom, line);
    jpatchercontroller_removelines(c, 1, &lineatom);
    jpatchercontroller_connectobjects(c, src, outlet, made, 0, nullptr);
    jpatchercontroller_connectobjects(c, made, 0, dst, inlet, nullptr);
    atom two[2];
    atom_setobj(two, src);
    atom_setobj(two + 1, made);
    jpatchercontroller_alignconnections_imp(c, nullptr, 2, two);
    atom three[3];
    atom_setobj(three, src);
    atom_setobj(three + 1, made);
    atom_setobj(three + 2, dst);
    jpatchercontroller_distribute(c, gensym("patching_rect"), gensym("distribute_vertically"), 3,
                                  three);
}

} // namespace

extern "C" void jpatchercontroller_autoconnectnewobjects(object *c, qlong count, atom *boxes) {
    jpatchercontroller *x = qor::controller_record(c);
    std::vector<object *> made = qor::controller_resolve(c, count, boxes);
    if (!x || made.empty())
        return;
    std::vector<object *> selboxes = qor::controller_resolve(c, x->c_savedboxcount, x->c_savedboxes);
    std::vector<object *> sellines = qor::controller_resolve(c, x->c_savedlinecount, x->c_savedlines);
    if (selboxes.size() == 1)
        connect_to_box(c, selboxes[0], made[0]);
    else if (selboxes.empty() && sellines.size() == 1)
        split_line(x, sellines[0], made[0]);
}
