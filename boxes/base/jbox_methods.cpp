/*
** boxes/base/jbox_methods.cpp
** The methods every box class gets from jbox_initclass, those the class
** flags add, and the legacy "color" message.
*/
#include "boxes/base/box_accessors.h"
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/base/jbox_rects.h"
#include "boxes/editing/jbox_editing.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

#include <iterator>

namespace {

struct MethodRow {
    const char *selector;
    method fn;
    qlong type; // ATOM_GIMME, ATOM_GIMMEBACK or ATOM_CANT
    qlong when; // 0: always, else one of these class flags
};

// Box-view messages reach the view layer, which knows their arguments.
template <const char *Selector> void *boxview(jbox *b, void *a1, void *a2, void *a3) {
    auto fn = qor::boxes_hooks().boxview_message;
    return fn ? fn(b, gensym(Selector), a1, a2, a3) : nullptr;
}

// The mouse messages come as every box's do (view, point, modifiers); the
// view layer takes the point by address.
template <const char *Selector> qlong boxview_mouse(jbox *b, object *view, qpt pt, qlong modifiers) {
    auto fn = qor::boxes_hooks().boxview_message;
    if (fn)
        fn(b, gensym(Selector), view, &pt, reinterpret_cast<void *>(modifiers));
    return 0;
}

constexpr char k_internalnewpatcherview[] = "internalnewpatcherview";
constexpr char k_freepatcherview[] = "freepatcherview";
constexpr char k_displaycontainingview[] = "displaycontainingview";
constexpr char k_mousedown[] = "mousedown";
constexpr char k_mousedrag[] = "mousedrag";
constexpr char k_mouseup[] = "mouseup";
constexpr char k_clearsizecache[] = "clearsizecache";

const MethodRow g_methods[] = {
    {"color", qor::as_method(jbox_legacycolormessage), ATOM_GIMME, JBOX_LEGACYCOLOR},
    {"message", qor::as_method(jbox_message), ATOM_GIMME, 0},
    {"help", qor::as_method(jbox_help), ATOM_GIMME, 0},
    {"reference", qor::as_method(jbox_reference), ATOM_GIMME, 0},
    {"openquery", qor::as_method(jbox_openquery), ATOM_GIMME, 0},
    {"subpatcher", qor::as_method(jbox_subpatcher), ATOM_GIMMEBACK, 0},
    {"understands", qor::as_method(jbox_understands), ATOM_GIMMEBACK, 0},
    {"bpupdate", qor::as_method(jbox_bpupdate), ATOM_CANT, 0},
    {"appendtodictionary", qor::as_method(jbox_appendtodictionary), ATOM_CANT, 0},
    {"boxdump", qor::as_method(jbox_dump), ATOM_CANT, 0},
    {"notify", qor::as_method(jbox_notify), ATOM_CANT, 0},
    {"internalnewpatcherview", qor::as_method(boxview<k_internalnewpatcherview>), ATOM_CANT,
     JBOX_BOXVIEW},
    {"freepatcherview", qor::as_method(boxview<k_freepatcherview>), ATOM_CANT, JBOX_BOXVIEW},
    {"displaycontainingview", qor::as_method(boxview<k_displaycontainingview>), ATOM_CANT,
     JBOX_BOXVIEW},
    {"mousedown", qor::as_method(boxview_mouse<k_mousedown>), ATOM_CANT, JBOX_BOXVIEW},
    {"mousedrag", qor::as_method(boxview_mouse<k_mousedrag>), ATOM_CANT, JBOX_BOXVIEW},
    {"mouseup", qor::as_method(boxview_mouse<k_mouseup>), ATOM_CANT, JBOX_BOXVIEW},
    {"clearsizecache", qor::as_method(boxview<k_clearsizecache>), ATOM_CANT, JBOX_BOXVIEW},
    {"startprogress", qor::as_method(jbox_startprogress), ATOM_CANT, 0},
    {"stopprogress", qor::as_method(jbox_stopprogress), ATOM_CANT, 0},
    {"bfixwidth", qor::as_method(jbox_bfixwidth), ATOM_GIMME, JBOX_FIXWIDTH},
    // "bringtofront", "sendtoback", "bringforward" and "sendbackward" come
    // with the stacking order (jbox_order_initclass) as plain messages.
    {"orderafter", qor::as_method(jbox_orderafter), ATOM_CANT, 0},
    {"orderbefore", qor::as_method(jbox_orderbefore), ATOM_CANT, 0},
    {"orderincrement", qor::as_method(jbox_orderincrement), ATOM_CANT, 0},
    {"orderdecrement", qor::as_method(jbox_orderdecrement), ATOM_CANT, 0},
    {"canmoveforward", qor::as_method(jbox_canmoveforward), ATOM_CANT, 0},
    {"canmovebackward", qor::as_method(jbox_canmovebackward), ATOM_CANT, 0},
    // Inlets and outlets, and the text methods of text boxes.
    {"iosetup", qor::as_method(jbox_iosetup), ATOM_CANT, 0},
    {"dynlet_begin", qor::as_method(jbox_dynlet_begin), ATOM_CANT, 0},
    {"dynlet_end", qor::as_method(jbox_dynlet_end), ATOM_CANT, 0},
    {"dynlet_update", qor::as_method(jbox_dynlet_update), ATOM_CANT, 0},
    {"reline", qor::as_method(jbox_reline), ATOM_CANT, JBOX_TEXTFIELD},
    {"settext", qor::as_method(jbox_settext), ATOM_CANT, JBOX_TEXTFIELD},
    {"bfont", qor::as_method(jbox_bfont), ATOM_CANT, JBOX_TEXTFIELD},
    {"fontchanged", qor::as_method(jbox_fontchanged), ATOM_CANT, JBOX_TEXTFIELD},
    {"measuretext", qor::as_method(jbox_measuretext), ATOM_CANT, JBOX_TEXTFIELD},
    {"fontfixwidth", qor::as_method(jbox_fontfixwidth), ATOM_CANT, JBOX_TEXTFIELD},
};

// A palette entry clamped to the palette, as the old message did.
void palette_entry(qlong n, jrgba *c) {
    const qlong entry = n <= 0 ? 0 : n >= 15 ? 15 : n;
    set_jrgba_from_boxcolor_index(entry + 1, c);
}

double component(const atom *a) {
    const double v = atom_getfloat(a);
    return v > 1 ? v / 255 : v;
}

} // namespace

namespace qor {

// A method the class defined before it became a box class is its own
// answer and stays.
void box_addmethods(qorclass *c, qlong flags) {
    for (const MethodRow &m : g_methods)
        if ((!m.when || (flags & m.when)) && class_method(c, gensym(m.selector)) == method_false)
            class_addmethod(c, m.fn, m.selector, m.type, 0);
    jbox_order_initclass(c);
    box_editing_methods(c);
    if (flags & JBOX_LEGACYCOLOR) {
        if (method_object *color = class_getmethod_object(c, gensym("color")))
            object_addattr_parse(color, gensym("undocumented"), gensym("long"), 0, "1");
    }
}

} // namespace qor

extern "C" {

void jbox_legacycolormessage(jbox *b, symbol *, qlong argc, atom *argv) {
    if (!b || (argc > 0 && !argv))
        return;
    jrgba c;
    if (argc == 1)
        palette_entry(atom_getlong(argv), &c);
    else if (argc >= 3)
        c = {component(argv), component(argv + 1), component(argv + 2),
             argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    else
        return;
    atom v[4];
    atom_setfloat(v, c.red);
    atom_setfloat(v + 1, c.green);
    atom_setfloat(v + 2, c.blue);
    atom_setfloat(v + 3, c.alpha);
    object_attr_setvalueof(b, gensym("color"), 4, v);
}

} // extern "C"
