/*
** boxes/lines/patchline.cpp
** The "jpatchline" class (nobox): a line made from five atoms (patcher,
** source box, outlet, destination box, inlet) or from a patcher and a
** "patchline" dictionary. It enters the patcher's line list, joins the
** outlet of the source box's object to the inlet of the destination's,
** and undoes both when freed.
*/
#include "boxes/lines/patchline_record.h"
#include "boxes/lines/patchline_shape.h"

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
    jpatchline_shape_free(&x->l_ob);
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
    jpatchline_settrail(&x->l_ob, count, atoms);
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
    if (jpatchline_alloctrail(&x->l_ob, 0) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    if (format) {
        read_midpoints(x, format);
        jpatchline_applyformatting(&x->l_ob, format);
    }
    join(x);
    jpatcher_linkline(patcher, &x->l_ob);
    return x;
}

void line_applyformatting(jpatchline *x, dictionary *format) {
    jpatchline_applyformatting(&x->l_ob, format);
}

qerr get_nextline(jpatchline *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setobj(*argv, x->l_patcher ? jpatcher_nextline(x->l_patcher, &x->l_ob) : nullptr);
    return QERR_NONE;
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
    qor::patchline_points_attributes(c);
    add_attr(c, "hidden", "char", offsetof(jpatchline, l_hidden), 0);
    add_attr(c, "disabled", "char", offsetof(jpatchline, l_disabled), 0);
    class_addattr(c, attribute_new(gensym("pending"), gensym("char"), RO,
                                   qor::as_method(get_pending), qor::as_method(set_readonly)));
    qor::patchline_straight_attributes(c);
    add_attr(c, "box1", "object", offsetof(jpatchline, l_box1), RO);
    add_attr(c, "box2", "object", offsetof(jpatchline, l_box2), RO);
    add_attr(c, "outletnum", "long", offsetof(jpatchline, l_outletnum), RO);
    add_attr(c, "inletnum", "long", offsetof(jpatchline, l_inletnum), RO);
    class_addattr(c, attr_offset_array_new(gensym("color"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(jpatchline, l_color)));
    class_addattr(c, attribute_new(gensym("nextline"), gensym("object"), RO,
                                   qor::as_method(get_nextline), qor::as_method(set_readonly)));
    qor::patchline_points_methods(c);
    qor::patchline_paint_methods(c);
    class_addmethod(c, qor::as_method(line_applyformatting), "applyformatting", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jpatchline_initclass(void) {
    std::call_once(g_once, make_class);
    jpatchline_curved_init();
}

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
