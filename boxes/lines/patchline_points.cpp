/*
** boxes/lines/patchline_points.cpp
** A patch line's points: where it leaves its outlet and meets its inlet,
** its midpoints and the messages that move them, and its straightening
** settings.
*/
#include "boxes/lines/patchline_internal.h"

#include "core/classes/class_record.h"

#include "boxes/base/jbox_geometry.h"
#include "boxes/iolets/jbox_iolets.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>

namespace {

using qor::line_rec;

void line_offsetmidpoints(jpatchline *x, double dx, double dy) {
    for (qlong i = 0; i + 1 < x->l_midpointvalues; i += 2) {
        x->l_midpoints[i] += dx;
        x->l_midpoints[i + 1] += dy;
    }
}

void line_straighten(jpatchline *x) { x->l_midpointvalues = 0; }

qerr get_nummidpoints(jpatchline *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return QERR_OUTOFMEM;
    atom_setlong(*argv, x->l_midpointvalues / 2);
    return QERR_NONE;
}

// Where the line leaves its outlet (start) or meets its inlet (end, one
// unit above the inlet's centre). A line missing that box borrows its
// nearest midpoint, else the other end.
qerr line_point(jpatchline *x, bool start, double *pt) {
    object *box = start ? x->l_box1 : x->l_box2;
    if (box) {
        qrect io, r;
        qerr err = jbox_ioplacement(box, nullptr, start ? x->l_outletnum : x->l_inletnum, &io,
                                    nullptr, start ? 1 : 0);
        if (err != QERR_NONE)
            return err;
        if (object_attr_get_rect(box, gensym("patching_rect"), &r) != 0)
            return QERR_GENERIC;
        pt[0] = r.x + io.x + io.width / 2;
        pt[1] = r.y + io.y + io.height / 2 - (start ? 0 : 1);
        return QERR_NONE;
    }
    if (x->l_midpointvalues >= 2) {
        const double *mid = start ? x->l_midpoints : x->l_midpoints + x->l_midpointvalues - 2;
        pt[0] = mid[0];
        pt[1] = mid[1];
        return QERR_NONE;
    }
    if (start ? x->l_box2 : x->l_box1)
        return line_point(x, !start, pt);
    pt[0] = pt[1] = 0;
    return QERR_GENERIC;
}

qerr answer_point(jpatchline *x, bool start, qlong *argc, atom **argv) {
    double pt[2];
    char alloc = 0;
    if (!argc || !argv)
        return QERR_GENERIC;
    qerr err = line_point(x, start, pt);
    if (err != QERR_NONE)
        return err;
    if (atom_alloc_array(2, argc, argv, &alloc) != QERR_NONE || *argc < 2)
        return QERR_OUTOFMEM;
    *argc = 2;
    atom_setfloat(*argv, pt[0]);
    atom_setfloat(*argv + 1, pt[1]);
    return QERR_NONE;
}

qerr get_startpoint(jpatchline *x, object *, qlong *argc, atom **argv) {
    return answer_point(x, true, argc, argv);
}

qerr get_endpoint(jpatchline *x, object *, qlong *argc, atom **argv) {
    return answer_point(x, false, argc, argv);
}

void add_attr(qorclass *c, const char *name, const char *type, qlong offset) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr, offset));
}

} // namespace

extern "C" void jpatchline_straightenends(object *) {}

namespace qor {

void patchline_points_attributes(qorclass *c) {
    class_addattr(c, attribute_new(gensym("startpoint"), gensym("float64"), PATCHLINE_READONLY,
                                   as_method(get_startpoint), as_method(patchline_readonly)));
    class_addattr(c, attribute_new(gensym("endpoint"), gensym("float64"), PATCHLINE_READONLY,
                                   as_method(get_endpoint), as_method(patchline_readonly)));
    class_addattr(c, attribute_new(gensym("nummidpoints"), gensym("long"), PATCHLINE_READONLY,
                                   as_method(get_nummidpoints), as_method(patchline_readonly)));
    class_addattr(c, attr_offset_array_new(gensym("midpoints"), gensym("float64"),
                                           2 * JPATCHLINE_MAXMIDPOINTS, 0, nullptr, nullptr,
                                           offsetof(jpatchline, l_midpointvalues),
                                           offsetof(jpatchline, l_midpoints)));
}

void patchline_straight_attributes(qorclass *c) {
    add_attr(c, "straightthresh", "float64", offsetof(jpatchline, l_straightthresh));
    add_attr(c, "straightstart", "char", offsetof(jpatchline, l_straightstart));
    add_attr(c, "straightend", "char", offsetof(jpatchline, l_straightend));
}

void patchline_points_methods(qorclass *c) {
    class_addmethod(c, as_method(line_offsetmidpoints), "offsetmidpoints", ATOM_FLOAT, ATOM_FLOAT,
                    0);
    class_addmethod(c, as_method(line_straighten), "straighten", 0);
    class_addmethod(c, as_method(jpatchline_hittest), "hittest", ATOM_FLOAT, ATOM_FLOAT,
                    ATOM_FLOAT, ATOM_FLOAT, 0);
}

} // namespace qor
