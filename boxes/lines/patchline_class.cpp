/*
** boxes/lines/patchline_class.cpp
** The "jpatchline" class (nobox): its attributes in the order the class
** lists them, its messages, and the names the line's files share. Each
** topic file adds its own; this file only keeps the order.
*/
#include "boxes/lines/astar.h"
#include "boxes/lines/patchline_connection.h"
#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"

#include "core/classes/class_record.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstddef>
#include <mutex>

namespace {

using qor::as_method;
using qor::line_rec;
using qor::PATCHLINE_READONLY;

// Builds the class every patch line belongs to, once, and hands it out through patchline_class().
// jpatchline_initclass runs make_class, which creates the class, lets add_attributes and the topic
// files fill it, registers it and only then stores it in g_class. The small getters and setters
// cover attributes whose value is worked out on demand or whose change has a further effect.
// Writes to the others end in patchline_readonly, which accepts and ignores them.
qorclass *g_class = nullptr;
std::once_flag g_once;

// A nonzero result from atom_alloc is a failure, and then nothing is written through argv.
qerr answer_long(qlong value, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setlong(*argv, value);
    return QERR_NONE;
}

qerr answer_obj(void *value, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setobj(*argv, value);
    return QERR_NONE;
}

// Worked out from l_box2 at each read, so there is no separate flag to keep in step when an end is
// attached.
qerr get_pending(jpatchline *x, object *, qlong *argc, atom **argv) {
    return answer_long(x->l_box2 ? 0 : 1, argc, argv);
}

// A line outside a patcher has no next line: the answer is a null object, not an error.
qerr get_nextline(jpatchline *x, object *, qlong *argc, atom **argv) {
    return answer_obj(x->l_patcher ? jpatcher_nextline(x->l_patcher, &x->l_ob) : nullptr, argc,
                      argv);
}

qerr get_colorattrname(jpatchline *, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setsym(*argv, gensym("patchlinecolor"));
    return QERR_NONE;
}

qerr get_wiretap_info(jpatchline *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    // The count is tested after the call as well, so that the second write below cannot run past
    // an array of one atom.
    if (!argc || !argv || atom_alloc_array(2, argc, argv, &alloc) != QERR_NONE || *argc < 2)
        return QERR_GENERIC;
    *argc = 2;
    atom_setlong(*argv, x->l_watchpoint_id);
    atom_setlong(*argv + 1, x->l_watchpoint_flags);
    return QERR_NONE;
}

// (0, 0) removes the watchpoint; any other pair adds or updates it.
qerr set_wiretap_info(jpatchline *x, object *, qlong argc, atom *argv) {
    if (argc < 2 || !argv)
        return QERR_GENERIC;
    const qlong id = atom_getlong(argv), flags = atom_getlong(argv + 1);
    // Both must be zero to remove: (0, 3) still goes to jpatchline_addwiretap.
    if (!id && !flags)
        jpatchline_removewiretap(&x->l_ob);
    else
        jpatchline_addwiretap(&x->l_ob, id, flags);
    return QERR_NONE;
}

qerr set_defpaintmethod(jpatchline *x, object *, qlong argc, atom *argv) {
    // Anything but a symbol, an empty call included, clears the field to null and still succeeds.
    // The field is written before jpatchline_initpaintmethod runs, the same call jpatchline_plugin
    // makes after connecting.
    x->l_defpaintmethod = argc >= 1 && argv && argv->a_type == ATOM_SYM ? argv->a_w.w_sym : nullptr;
    jpatchline_initpaintmethod(&x->l_ob);
    return QERR_NONE;
}

qerr set_editactive(jpatchline *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    // Reduced to 0 or 1 before the comparison: with l_editactive at 1, a value of 5 counts as no
    // change and the patcher is not notified.
    const char on = atom_getlong(argv) != 0;
    if (on != x->l_editactive) {
        x->l_editactive = on;
        if (x->l_patcher)
            jpatcher_linenotify(x->l_patcher, &x->l_ob, gensym("color"));
    }
    return QERR_NONE;
}

// The message arrives with the jpatchline itself, while the shared function takes its object
// header; the 0 or -1 result is passed on.
qlong line_completeconnection(jpatchline *x, object *box, qlong index) {
    return jpatchline_completeconnection(&x->l_ob, box, index);
}

// No getter is given, so reads go straight to the struct at offset; type must therefore match the
// C type of that field.
void field(qorclass *c, const char *name, const char *type, qlong offset, method setter,
           qlong flags = 0) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), flags, nullptr, setter, offset));
}

// A null set makes the attribute read-only twice over: by its flag, and by a setter that does
// nothing.
void computed(qorclass *c, const char *name, const char *type, method get, method set) {
    class_addattr(c, attribute_new(gensym(name), gensym(type), set ? 0 : PATCHLINE_READONLY, get,
                                   set ? set : as_method(qor::patchline_readonly)));
}

// The attribute must already be on the class, so this runs right after "patchlinecolor" is added.
// Only the label is translated.
void colour_properties(qorclass *c) {
    symbol *name = gensym("patchlinecolor");
    atom a;
    atom_setsym(&a, gensym("rgba"));
    class_attr_addattr_atoms(c, name, gensym("style"), gensym("symbol"), 0, 1, &a);
    atom_setsym(&a, gensym_tr("Color"));
    class_attr_addattr_atoms(c, name, gensym("label"), gensym("symbol"), 0, 1, &a);
    class_attr_addattr_parse(c, name, gensym("defaultattr"), gensym("long"), 0, "1");
}

// Attributes are listed in the order they are added, so moving a line here changes what users of
// the class see. The ends, their numbers and the inlet and outlet are read-only because the
// connection code changes them together with the outlet's connections and the patcher's key for
// the line; a direct write would leave those behind.
void add_attributes(qorclass *c) {
    method readonly = as_method(qor::patchline_readonly);
    qor::patchline_points_attributes(c);
    field(c, "box1", "object", offsetof(jpatchline, l_box1), readonly, PATCHLINE_READONLY);
    field(c, "outletnum", "long", offsetof(jpatchline, l_outletnum), readonly, PATCHLINE_READONLY);
    field(c, "box2", "object", offsetof(jpatchline, l_box2), readonly, PATCHLINE_READONLY);
    field(c, "inletnum", "long", offsetof(jpatchline, l_inletnum), readonly, PATCHLINE_READONLY);
    computed(c, "pending", "char", as_method(get_pending), nullptr);
    field(c, "hidden", "char", offsetof(jpatchline, l_hidden), as_method(qor::patchline_set_hidden));
    // Has its own getter because a line without its own colour answers with the patcher's, which
    // an offset into the struct could not give.
    class_addattr(c, attribute_new(gensym("patchlinecolor"), gensym("float64"), 0,
                                   as_method(qor::patchline_get_colour),
                                   as_method(qor::patchline_set_colour)));
    colour_properties(c);
    qor::patchline_straight_attributes(c);
    computed(c, "nextline", "object", as_method(get_nextline), nullptr);
    field(c, "wiretap", "object", offsetof(jpatchline, l_wiretap), readonly, PATCHLINE_READONLY);
    computed(c, "wiretap_info", "long", as_method(get_wiretap_info), as_method(set_wiretap_info));
    field(c, "inlet", "object", offsetof(jpatchline, l_inlet), readonly, PATCHLINE_READONLY);
    field(c, "outlet", "object", offsetof(jpatchline, l_outlet), readonly, PATCHLINE_READONLY);
    computed(c, "colorattrname", "symbol", as_method(get_colorattrname), nullptr);
    // Needs its own setter: a change also removes the connection from the outlet or adds it back.
    field(c, "disabled", "char", offsetof(jpatchline, l_disabled),
          as_method(qor::patchline_set_disabled));
    field(c, "defpaintmethod", "symbol", offsetof(jpatchline, l_defpaintmethod),
          as_method(set_defpaintmethod));
    field(c, "editactive", "char", offsetof(jpatchline, l_editactive), as_method(set_editactive));
    computed(c, "paintcolor", "atom", as_method(qor::patchline_get_paintcolor), nullptr);
    computed(c, "channels", "atom", as_method(qor::patchline_get_channels), nullptr);
}

// When class_new fails, g_class stays null, and since the once flag is then used up, later calls
// do not try again.
void make_class() {
    qorclass *c = class_new("jpatchline", qor::patchline_new_method(), as_method(jpatchline_free),
                            sizeof(jpatchline), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    add_attributes(c);
    class_addmethod(c, as_method(line_completeconnection), "completeconnection", ATOM_OBJ,
                    ATOM_LONG, 0);
    qor::patchline_connection_methods(c);
    qor::patchline_points_methods(c);
    qor::patchline_probe_methods(c);
    qor::patchline_paint_methods(c);
    qor::patchline_route_methods(c);
    qor::patchline_wiretap_methods(c);
    class_register(gensym("nobox"), c);
    g_class = c;
    // The results are dropped on purpose: the loop only enters the names in the symbol table.
    for (const char *name :
         {"watchpoint_id", "watchpoint_flags", "destination", "default_plcolor",
          "default_sigplcolor", "default_matrixplcolor", "default_multichannelplcolor",
          "patchlineupdate", "watchpoint_gotmessage", "patchlinecolor", "lineconnected",
          "linedisconnected"})
        gensym(name);
}

} // namespace

namespace qor {

// Reports success, so writing a read-only attribute changes nothing and raises no error.
qerr patchline_readonly(object *, object *, qlong, atom *) { return QERR_NONE; }

qorclass *patchline_class() { return g_class; }

} // namespace qor

// Only make_class is held to one run here. jpatchline_curved_init is reached on each call and
// keeps its own once flag, so a later call can still define the preference if the preferences
// class was not there the first time.
extern "C" void jpatchline_initclass(void) {
    std::call_once(g_once, make_class);
    jpatchline_curved_init();
    astar_initclass();
}
