/*
** patcher/controller/controller_autoconnect.cpp
** Automatic connection of a new box to what was selected before it was
** made: to the one selected box (above it: the new box feeds it; below:
** it feeds the new box), or into the one selected patch line, which is
** split so that the new box stands between its ends. With the
** "autoconnectusesmouseposition" preference on, the pointer picks the
** inlet or outlet and the side the new box goes to.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"

#include "patcher/geometry/geometry_hooks.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/attr.h"
#include "qor/preferences.h"

#include "qor/atom.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

// The pointer in the patcher's coordinates, when the preference asks for
// it and it is known. The hook answers a screen point: only the view the
// edit acts in knows its zoom and scrolling, so without one whose canvas
// converts the point the pointer counts as unknown, rather than placing
// the box as if the screen were the canvas.
bool pointer(object *view, double *x, double *y) {
    auto where = qor::controller_hooks().mouse_position;
    double sx = 0, sy = 0;
    if (!preferences_getlong("autoconnectusesmouseposition") || !view || !where || !where(&sx, &sy))
        return false;
    return patcherview_screen_to_canvas(view, sx, sy, x, y) == QERR_NONE;
}

// The centre of an inlet (outlet nonzero: outlet) from the box's left
// edge; 0 when its place is not known.
double io_centre(object *box, object *view, qlong index, qlong outlet) {
    auto place = qor::geometry_hooks().box_ioplacement;
    qrect r = {0, 0, 0, 0};
    if (!place || place(box, view, index, &r, outlet) != 0)
        return 0;
    return r.x + r.width / 2;
}

// Places the new box above the selected box's inlet nearest the pointer
// (the new box feeds it) or below its nearest outlet (it feeds the new
// box), lined up with that inlet or outlet.
void connect_by_pointer(jpatchercontroller *x, object *selected, object *made, const qrect &s,
                        qrect m, double px, double py) {
    object *c = &x->c_ob;
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(x->c_patcher, &gx, &gy);
    const double gap = std::min(gy, 10.0);
    atom sel;
    atom_setobj(&sel, selected);
    object *found = nullptr;
    qlong index = -1;
    const bool above = py < s.y + s.height / 2;
    if (above)
        jpatcher_nearestinlet(x->c_patcher, x->c_view, 1, &sel, &found, &index, px, py);
    else
        jpatcher_nearestoutlet(x->c_patcher, x->c_view, 1, &sel, &found, &index, px, py);
    if (index < 0)
        index = 0;
    if (above) {
        m.y = s.y - gap - (m.height > 0 ? m.height : 25);
        m.x = s.x + io_centre(selected, x->c_view, index, 0) - io_centre(made, x->c_view, 0, 1);
    } else {
        m.y = s.y + s.height + gap;
        m.x = s.x + io_centre(selected, x->c_view, index, 1) - io_centre(made, x->c_view, 0, 0);
    }
    if (x->c_view && object_attr_getlong(x->c_view, gensym("gridsnap")))
        jpatcher_snappointtogrid(x->c_patcher, nullptr, &m.y);
    atom boxatom;
    atom_setobj(&boxatom, made);
    jpatchercontroller_setboxrect(c, 0, &boxatom, gensym("patching_rect"), &m);
    if (above)
        jpatchercontroller_connectobjects(c, made, 0, selected, index, nullptr);
    else
        jpatchercontroller_connectobjects(c, selected, index, made, 0, nullptr);
}

void connect_to_box(jpatchercontroller *x, object *selected, object *made) {
    object *c = &x->c_ob;
    qrect s, m;
    if (jbox_get_patching_rect(selected, &s) != 0 || jbox_get_patching_rect(made, &m) != 0)
        return;
    double px = 0, py = 0;
    if (pointer(x->c_view, &px, &py))
        return connect_by_pointer(x, selected, made, s, m, px, py);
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
        connect_to_box(x, selboxes[0], made[0]);
    else if (selboxes.empty() && sellines.size() == 1)
        split_line(x, sellines[0], made[0]);
}
