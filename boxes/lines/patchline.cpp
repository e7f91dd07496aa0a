/*
** boxes/lines/patchline.cpp
** The "jpatchline" class (nobox): a line made from five atoms (patcher,
** source box, outlet, destination box, inlet) or from a patcher and a
** "patchline" dictionary. It enters the patcher's line list, joins the
** outlet of the source box's object to the inlet of the destination's,
** and undoes both when freed.
*/
#include "boxes/lines/patchline_record.h"

#include "boxes/base/box_record.h"
#include "boxes/boxes_entries.h"
#include "boxes/base/jbox_geometry.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/objectbox/placeholder_object.h"

#include "core/classes/class_record.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

// The object a line end joins: the one the box holds, the box itself for
// a box that is its own object, none for an object box whose text made
// nothing (its lines stay in the document and carry nothing).
object *line_end(object *box) {
    object *held = qor::box_object(box);
    return held == box && object_classname(box) == gensym("newobj") ? nullptr : held;
}

// Joins the objects the boxes hold when both ends exist; a refused
// connection leaves a line that is drawn but carries nothing, as a
// document may ask for.
void join(jpatchline *x) {
    object *from = line_end(x->l_box1);
    object *to = line_end(x->l_box2);
    if (!from || !to)
        return;
    // A placeholder grows the ends the document's lines name.
    if (jbogus_is(from))
        jbogus_makeoutlet(x->l_box1, x->l_outletnum);
    if (jbogus_is(to))
        jbogus_makeinlet(x->l_box2, x->l_inletnum);
    outlet *o = outlet_nth(from, x->l_outletnum);
    void *in = inlet_nth(to, x->l_inletnum);
    // The leftmost inlet is the object itself, also when its inlet chain
    // holds only its extension container.
    if (!in && x->l_inletnum == 0)
        in = to;
    if (o && in && outlet_canadd(o, in) && outlet_add(o, in) == QERR_NONE) {
        x->l_outlet = o;
        x->l_inlet = in;
        // The outlet serves its rightmost destination first.
        jbox_sort_outlet(x->l_box1, o);
    }
}

void line_free(jpatchline *x) {
    if (x->l_outlet)
        outlet_rm(static_cast<outlet *>(x->l_outlet), x->l_inlet);
    x->l_outlet = x->l_inlet = nullptr;
    if (x->l_patcher)
        jpatcher_unlinkline(x->l_patcher, &x->l_ob);
}

// "source" or "destination": a box id and a number.
bool read_end(dictionary *d, symbol *key, object *patcher, object **box, qlong *number) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, key, &count, &atoms) != QERR_NONE || count < 2 ||
        atoms[0].a_type != ATOM_SYM)
        return false;
    *box = jpatcher_getboxfromid(patcher, atoms[0].a_w.w_sym);
    *number = atom_getlong(atoms + 1);
    return *box != nullptr;
}

void read_midpoints(jpatchline *x, dictionary *d) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, gensym("midpoints"), &count, &atoms) != QERR_NONE)
        return;
    count -= count % 2;
    if (count > 2 * JPATCHLINE_MAXMIDPOINTS)
        count = 2 * JPATCHLINE_MAXMIDPOINTS;
    for (qlong i = 0; i < count; i++)
        x->l_midpoints[i] = atom_getfloat(atoms + i);
    x->l_midpointvalues = count;
}

// Null (and nothing made) when an end is missing or the patcher already
// has this connection: a patcher holds one line per connection.
void *line_new(symbol *, qlong argc, atom *argv) {
    object *patcher = argc >= 1 ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    object *box1 = nullptr, *box2 = nullptr;
    qlong outlet = 0, inlet = 0;
    dictionary *format = nullptr;
    if (argc >= 5) {
        box1 = static_cast<object *>(atom_getobj(argv + 1));
        outlet = atom_getlong(argv + 2);
        box2 = static_cast<object *>(atom_getobj(argv + 3));
        inlet = atom_getlong(argv + 4);
    } else if (argc == 2 && (format = static_cast<dictionary *>(atom_getobj(argv + 1))) &&
               object_classname(format) == gensym("dictionary")) {
        if (!read_end(format, gensym("source"), patcher, &box1, &outlet) ||
            !read_end(format, gensym("destination"), patcher, &box2, &inlet))
            return nullptr;
    } else {
        return nullptr;
    }
    if (!patcher || !box1 || !box2 || outlet < 0 || inlet < 0 ||
        jpatcher_getpatchline(patcher, box1, outlet, box2, inlet))
        return nullptr;
    auto *x = static_cast<jpatchline *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->l_patcher = patcher;
    x->l_box1 = box1;
    x->l_outletnum = outlet;
    x->l_box2 = box2;
    x->l_inletnum = inlet;
    x->l_straightthresh = 6.0;
    if (format) {
        read_midpoints(x, format);
        jpatchline_applyformatting(&x->l_ob, format);
    }
    join(x);
    jpatcher_linkline(patcher, &x->l_ob);
    return x;
}

void line_offsetmidpoints(jpatchline *x, double dx, double dy) {
    for (qlong i = 0; i + 1 < x->l_midpointvalues; i += 2) {
        x->l_midpoints[i] += dx;
        x->l_midpoints[i + 1] += dy;
    }
}

void line_straighten(jpatchline *x) { x->l_midpointvalues = 0; }

void line_applyformatting(jpatchline *x, dictionary *format) {
    jpatchline_applyformatting(&x->l_ob, format);
}

qerr get_nummidpoints(jpatchline *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return QERR_OUTOFMEM;
    atom_setlong(*argv, x->l_midpointvalues / 2);
    return QERR_NONE;
}

qerr get_nextline(jpatchline *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setobj(*argv, x->l_patcher ? jpatcher_nextline(x->l_patcher, &x->l_ob) : nullptr);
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

qerr get_pending(jpatchline *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setlong(*argv, x->l_box2 ? 0 : 1);
    return QERR_NONE;
}

qerr set_readonly(jpatchline *, object *, qlong, atom *) { return QERR_NONE; }

void add_attr(qorclass *c, const char *name, const char *type, qlong offset, qlong flags) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), flags, nullptr,
                                     flags ? qor::as_method(set_readonly) : nullptr, offset));
}

void make_class() {
    qorclass *c = class_new("jpatchline", qor::as_method(line_new), qor::as_method(line_free),
                            sizeof(jpatchline), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    constexpr qlong RO = 0x202; // set opaque to users and to code
    class_addattr(c, attribute_new(gensym("startpoint"), gensym("float64"), RO,
                                   qor::as_method(get_startpoint), qor::as_method(set_readonly)));
    class_addattr(c, attribute_new(gensym("endpoint"), gensym("float64"), RO,
                                   qor::as_method(get_endpoint), qor::as_method(set_readonly)));
    add_attr(c, "hidden", "char", offsetof(jpatchline, l_hidden), 0);
    add_attr(c, "disabled", "char", offsetof(jpatchline, l_disabled), 0);
    class_addattr(c, attribute_new(gensym("pending"), gensym("char"), RO,
                                   qor::as_method(get_pending), qor::as_method(set_readonly)));
    add_attr(c, "straightthresh", "float64", offsetof(jpatchline, l_straightthresh), 0);
    add_attr(c, "straightstart", "char", offsetof(jpatchline, l_straightstart), 0);
    add_attr(c, "straightend", "char", offsetof(jpatchline, l_straightend), 0);
    add_attr(c, "box1", "object", offsetof(jpatchline, l_box1), RO);
    add_attr(c, "box2", "object", offsetof(jpatchline, l_box2), RO);
    add_attr(c, "outletnum", "long", offsetof(jpatchline, l_outletnum), RO);
    add_attr(c, "inletnum", "long", offsetof(jpatchline, l_inletnum), RO);
    class_addattr(c, attr_offset_array_new(gensym("color"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(jpatchline, l_color)));
    class_addattr(c, attr_offset_array_new(gensym("midpoints"), gensym("float64"),
                                           2 * JPATCHLINE_MAXMIDPOINTS, 0, nullptr, nullptr,
                                           offsetof(jpatchline, l_midpointvalues),
                                           offsetof(jpatchline, l_midpoints)));
    class_addattr(c, attribute_new(gensym("nummidpoints"), gensym("long"), RO,
                                   qor::as_method(get_nummidpoints), qor::as_method(set_readonly)));
    class_addattr(c, attribute_new(gensym("nextline"), gensym("object"), RO,
                                   qor::as_method(get_nextline), qor::as_method(set_readonly)));
    class_addmethod(c, qor::as_method(line_offsetmidpoints), "offsetmidpoints", ATOM_FLOAT,
                    ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(line_straighten), "straighten", 0);
    class_addmethod(c, qor::as_method(jpatchline_hittest), "hittest", ATOM_FLOAT, ATOM_FLOAT,
                    ATOM_FLOAT, ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(line_applyformatting), "applyformatting", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jpatchline_initclass(void) { std::call_once(g_once, make_class); }

object *jpatchline_new(object *patcher, object *box1, qlong outlet, object *box2, qlong inlet) {
    jpatchline_initclass();
    atom argv[5];
    atom_setobj(argv, patcher);
    atom_setobj(argv + 1, box1);
    atom_setlong(argv + 2, outlet);
    atom_setobj(argv + 3, box2);
    atom_setlong(argv + 4, inlet);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, argv));
}

void jpatchline_applyformatting(object *line, dictionary *format) {
    if (!line || !format)
        return;
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(format, gensym("patchlinecolor"), &count, &atoms) == QERR_NONE &&
        count >= 4)
        object_attr_setvalueof(line, gensym("color"), 4, atoms);
    qlong flag = 0;
    if (dictionary_getlong(format, gensym("hidden"), &flag) == QERR_NONE)
        object_attr_setchar(line, gensym("hidden"), flag ? 1 : 0);
    if (dictionary_getlong(format, gensym("disabled"), &flag) == QERR_NONE)
        object_attr_setchar(line, gensym("disabled"), flag ? 1 : 0);
}

} // extern "C"
