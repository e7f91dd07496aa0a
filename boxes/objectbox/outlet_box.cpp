/*
** boxes/objectbox/outlet_box.cpp
** The outlet box ("outlet", box namespace): one outlet on its patcher fed
** by the box's inlet, and the matching outlet of the box the patcher sits
** in. Freeing it takes that outlet and its lines away.
*/
#include "boxes/objectbox/inout_box.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

// Registers a box class once and runs the life of its boxes. Creating a box appends an outlet to
// its patcher and feeds it from a new inlet; if that patcher sits inside another box, the same
// outlet is handed to that box as well. This one outlet pointer ties everything together:
// imbedding, finding the index, and removal on free all go by it. The index is asked afresh from
// the containing box whenever the box is painted or saved. The class has to be initialised before
// the first box is made, or creation returns null.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *name) { return gensym(name); }

qerr comment_get(joutlet *x, object *, qlong *argc, atom **argv) {
    return qor::inout_comment_get(x->comment, argc, argv);
}

qerr comment_set(joutlet *x, object *, qlong argc, atom *argv) {
    qor::inout_comment_set(&x->comment, argc, argv);
    return QERR_NONE;
}

// Each row holds a property's name, its type and its value as text to be parsed.
void props(qorclass *c, const char *attr, const char *const (*rows)[3], size_t n) {
    for (size_t i = 0; i < n; i++)
        class_attr_addattr_parse(c, sym(attr), sym(rows[i][0]), sym(rows[i][1]), 0, rows[i][2]);
}

void add_attributes(qorclass *c) {
    class_addattr(c, attr_offset_new(sym("outlet"), sym("object"), 0x302, nullptr, nullptr,
                                     offsetof(joutlet, outlet)));
    class_addattr(c, attr_offset_new(sym("comment"), sym("object"), 0,
                                     qor::as_method(comment_get), qor::as_method(comment_set),
                                     offsetof(joutlet, comment)));
    static const char *const comment[][3] = {
        {"style", "symbol", "text_onesymbol"}, {"label", "symbol", "Comment"},
        {"category", "symbol", "Behavior"},    {"selfsave", "long", "1"},
        {"basic", "long", "1"},                {"introduced", "symbol", "7.0.0"}};
    props(c, "comment", comment, std::size(comment));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 30. 30.");
    class_addattr(c, attr_offset_array_new(sym("tricolor"), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(jgraphics_attr_setrgba), 0,
                                           qlong(offsetof(joutlet, tricolor))));
    static const char *const tricolor[][3] = {
        {"paint", "long", "1"},       {"style", "symbol", "rgba"},
        {"label", "symbol", "Triangle Color"}, {"save", "long", "1"},
        {"preview", "symbol", "triangle_fill_270"}, {"stylemap", "symbol", "color"},
        {"introduced", "symbol", "7.0.0"}};
    props(c, "tricolor", tricolor, std::size(tricolor));
    class_attr_addattr_parse(c, sym("style"), sym("introduced"), sym("symbol"), 0, "7.0.0");
}

void make_class() {
    qorclass *c = class_new("outlet", qor::as_method(joutlet_new), qor::as_method(joutlet_free),
                            sizeof(joutlet), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // This has to come before add_attributes, which sets properties on "patching_rect" and "style"
    // without adding those attributes itself.
    jbox_initclass(c, JBOX_FIXWIDTH);
    add_attributes(c);
    class_addmethod(c, qor::as_method(joutlet_jsave), "jsave", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(joutlet_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(joutlet_imbed), "imbed", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(joutlet_mousedoubleclick), "mousedoubleclick", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(joutlet_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jinlet_stdargs), "stdargs", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(joutlet_getindex), "getindex", ATOM_CANT, 0);
    // The double-click handler is registered a second time without ATOM_CANT, as a plain message
    // with no arguments, and that entry gets the label below.
    class_addmethod(c, qor::as_method(joutlet_mousedoubleclick), "dblclick", 0);
    if (method_object *m = class_getmethod_object(c, sym("dblclick")))
        object_addattr_parse(m, sym("label"), sym("symbol"), 0, "\"Open Parent\"");
    class_register(sym("box"), c);
    // Set last, so joutlet_new cannot allocate from a class that still lacks methods or
    // attributes. If class_new failed it stays null, and call_once does not try again.
    g_class = c;
}

} // namespace

extern "C" {

void joutlet_initclass(void) { std::call_once(g_once, make_class); }

void *joutlet_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    auto *x = d && g_class ? static_cast<joutlet *>(object_alloc(g_class)) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0x26, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->outlet = outlet_append(x->b.b_patcher, nullptr, nullptr);
    // The inlet is given the outlet as its destination, so the outlet must already exist and
    // messages pass through without a handler in this class.
    inlet_chain(c_inlet_new(x, x->outlet, nullptr, nullptr));
    x->b.b_object = &x->b.b_ob;
    x->boxpatcher = x->b.b_patcher;
    // The empty comment is in place before the dictionary is processed, because a "comment" entry
    // there goes through comment_set, which works on this field.
    x->comment = reinterpret_cast<object *>(string_new(""));
    x->index = 0;
    // A patcher that sits in no box gives null here and nothing is added; the "imbed" method can
    // still do it later.
    if (object *box = qor::inout_containing_box(&x->b))
        joutlet_imbed(x, box);
    // Saved attribute values are applied before jbox_ready, so the box is announced with its final
    // values.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// The order matters. The containing box is looked up first, and the lines on the outlet are
// removed while the pointer is still valid; that request goes to the patcher holding the
// containing box, not to this box's own. Only then is the outlet deleted and the containing box
// told to update.
void joutlet_free(joutlet *x) {
    if (x->outlet) {
        object *box = qor::inout_containing_box(&x->b);
        if (box)
            object_method(jbox_get_patcher(box), sym("freelinesconnectedto"), box, nullptr,
                          x->outlet);
        outlet_delete(x->outlet);
        x->outlet = nullptr;
        if (box)
            jbox_dynlet_update(box);
    }
    jbox_redrawpeers(&x->b);
    jbox_free(&x->b);
    if (x->comment)
        object_free(x->comment);
    x->comment = nullptr;
}

// Does nothing without a box or an outlet, or when the box stores a non-null
// "##noimbedinoutlets##" entry, which is how a box declines outlets from the patcher inside it.
void joutlet_imbed(joutlet *x, object *containingbox) {
    void *refuse = nullptr;
    if (!containingbox || !x->outlet ||
        (object_obex_lookup(containingbox, sym("##noimbedinoutlets##"), &refuse) == QERR_NONE &&
         refuse))
        return;
    // The box receives this very outlet and not a second one, which is why joutlet_getindex can
    // find it there by pointer.
    jbox_outlet(containingbox, x->outlet);
}

// Gives 0 when the patcher sits in no box or the outlet is gone.
qlong joutlet_getindex(joutlet *x) {
    object *box = qor::inout_containing_box(&x->b);
    return box && x->outlet ? jbox_getoutletindex(box, x->outlet) : 0;
}

void joutlet_jsave(joutlet *x, dictionary *d) {
    // The stored index dates from the last paint or save and may be stale, so it is refreshed
    // before being written.
    x->index = joutlet_getindex(x);
    qor::inout_jsave(x->comment, x->index, d);
}

void joutlet_assist(joutlet *x, void *, qlong, qlong, char *s) {
    qor::inout_assist(x->comment, "Sends Messages Out Patcher's Outlet", s);
}

void joutlet_mousedoubleclick(joutlet *x) { qor::inout_dblclick(&x->b); }

void joutlet_paint(joutlet *x, object *view) {
    const qlong index = joutlet_getindex(x);
    if (index != x->index) {
        // Stored before the redraw is requested: the next paint then finds both values equal and
        // does not ask again, where otherwise each paint would cause another.
        x->index = index;
        jbox_redrawpeers(&x->b);
    }
    const jrgba colour = {x->tricolor[0], x->tricolor[1], x->tricolor[2], x->tricolor[3]};
    static const qor::InoutLook look = {{0.25, 0.1, 0.5, 0.4, 0.75, 0.1}, 0.45, "o"};
    qor::inout_paint(&x->b, view, index, colour, look);
}

} // extern "C"
