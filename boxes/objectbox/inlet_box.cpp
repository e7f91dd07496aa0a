/*
** boxes/objectbox/inlet_box.cpp
** The inlet box ("inlet", box namespace): one inlet on its patcher that
** forwards into the box's outlet, and the matching inlet of the box the
** patcher sits in. Freeing it takes that inlet and its lines away.
*/
#include "boxes/objectbox/inout_box.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

// Null until make_class has registered the class, and it stays null if class_new fails. jinlet_new
// tests it before allocating, so no box is made from an unregistered class.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *name) { return gensym(name); }

qerr comment_get(jinlet *x, object *, qlong *argc, atom **argv) {
    return qor::inout_comment_get(x->comment, argc, argv);
}

// The field's address is passed because the shared setter may first have to create the string
// object. The result is QERR_NONE whatever the atoms were, also when the setter leaves the comment
// as it was.
qerr comment_set(jinlet *x, object *, qlong argc, atom *argv) {
    qor::inout_comment_set(&x->comment, argc, argv);
    return QERR_NONE;
}

// Each row holds a property's name, its type and its value as text to be parsed, as in "label",
// "symbol", "Comment". The properties hang on an attribute looked up by name, so each call comes
// after the class_addattr for that attribute.
void props(qorclass *c, const char *attr, const char *const (*rows)[3], size_t n) {
    for (size_t i = 0; i < n; i++)
        class_attr_addattr_parse(c, sym(attr), sym(rows[i][0]), sym(rows[i][1]), 0, rows[i][2]);
}

void add_attributes(qorclass *c) {
    class_addattr(c, attr_offset_new(sym("comment"), sym("object"), 0,
                                     qor::as_method(comment_get), qor::as_method(comment_set),
                                     offsetof(jinlet, comment)));
    static const char *const comment[][3] = {
        {"style", "symbol", "text_onesymbol"}, {"label", "symbol", "Comment"},
        {"category", "symbol", "Behavior"},    {"selfsave", "long", "1"},
        {"basic", "long", "1"},                {"introduced", "symbol", "7.0.0"}};
    props(c, "comment", comment, std::size(comment));
    class_addattr(c, attr_offset_new(sym("inlet"), sym("object"), 0x302, nullptr, nullptr,
                                     offsetof(jinlet, inlet)));
    // Only a default is given here, 30 by 30 at the origin; the attribute itself is not added in
    // this function. That is why make_class calls jbox_initclass before add_attributes.
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 30. 30.");
    class_addattr(c, attr_offset_array_new(sym("tricolor"), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(jgraphics_attr_setrgba), 0,
                                           qlong(offsetof(jinlet, tricolor))));
    static const char *const tricolor[][3] = {
        {"paint", "long", "1"},       {"style", "symbol", "rgba"},
        {"label", "symbol", "Triangle Color"}, {"save", "long", "1"},
        {"preview", "symbol", "triangle_fill_270"}, {"stylemap", "symbol", "color"},
        {"introduced", "symbol", "7.0.0"}};
    props(c, "tricolor", tricolor, std::size(tricolor));
    class_addattr(c, attr_offset_new(sym("cool"), sym("char"), 0, nullptr, nullptr,
                                     offsetof(jinlet, cool)));
    static const char *const cool[][3] = {
        {"style", "symbol", "onoff"}, {"label", "symbol", "Show as Cold"},
        {"default", "char", "0"},     {"save", "long", "1"},
        {"paint", "long", "1"},       {"introduced", "symbol", "8.0.2"}};
    props(c, "cool", cool, std::size(cool));
    class_attr_addattr_parse(c, sym("style"), sym("introduced"), sym("symbol"), 0, "7.0.0");
}

// Runs once, through jinlet_initclass. When class_new fails it returns normally, so call_once
// counts it as done and does not try again; jinlet_new then returns null for every request.
void make_class() {
    qorclass *c = class_new("inlet", qor::as_method(jinlet_new), qor::as_method(jinlet_free),
                            sizeof(jinlet), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FIXWIDTH);
    add_attributes(c);
    class_addmethod(c, qor::as_method(jinlet_jsave), "jsave", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jinlet_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jinlet_imbed), "imbed", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jinlet_mousedoubleclick), "mousedoubleclick", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jinlet_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jinlet_stdargs), "stdargs", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jinlet_getindex), "getindex", ATOM_CANT, 0);
    // The double-click handler is registered a second time as an ordinary message, without
    // ATOM_CANT, and that entry carries the label "Open Parent". Both names reach the same
    // function, which uses nothing but the box.
    class_addmethod(c, qor::as_method(jinlet_mousedoubleclick), "dblclick", 0);
    if (method_object *m = class_getmethod_object(c, sym("dblclick")))
        object_addattr_parse(m, sym("label"), sym("symbol"), 0, "\"Open Parent\"");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jinlet_initclass(void) { std::call_once(g_once, make_class); }

// Builds in a fixed order: box header, outlet, patcher's inlet, containing box's inlet, then the
// saved attributes, and jbox_ready last, once every field has its value. Without a dictionary or a
// registered class nothing is allocated.
void *jinlet_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    auto *x = d && g_class ? static_cast<jinlet *>(object_alloc(g_class)) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0x26, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The outlet has to exist first, because the patcher's inlet is created with it as its target:
    // what arrives at that inlet leaves through this box's outlet.
    outlet *out = outlet_append(x, nullptr, nullptr);
    x->inlet = inlet_append(x->b.b_patcher, out, nullptr, nullptr);
    inlet_chain(static_cast<inlet *>(x->inlet));
    x->b.b_object = &x->b.b_ob;
    x->boxpatcher = x->b.b_patcher;
    // The comment starts as an empty string object, ahead of attr_dictionary_process, so a saved
    // "comment" replaces its text instead of finding a null field.
    x->comment = reinterpret_cast<object *>(string_new(""));
    x->index = 0;
    // Must follow inlet_append, since jinlet_imbed does nothing while x->inlet is null. In a
    // top-level patcher there is no containing box and the inlet belongs to the patcher alone.
    if (object *box = qor::inout_containing_box(&x->b))
        jinlet_imbed(x, box);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void jinlet_free(jinlet *x) {
    if (x->inlet) {
        // The lines go first, then the inlet by the chain's own rule, which
        // moves the patcher's extension off it when it heads the chain.
        object *box = qor::inout_containing_box(&x->b);
        // Null at top level and also while the patcher itself is being freed. In both cases no
        // lines are removed and no box is updated, but the inlet is still deleted.
        if (box)
            object_method(jbox_get_patcher(box), sym("freelinesconnectedto"), box, nullptr,
                          x->inlet);
        inlet_delete(static_cast<inlet *>(x->inlet));
        x->inlet = nullptr;
        // Comes after the deletion, so that the containing box is updated without this inlet among
        // its own.
        if (box)
            jbox_dynlet_update(box);
    }
    jbox_redrawpeers(&x->b);
    jbox_free(&x->b);
    if (x->comment)
        object_free(x->comment);
    x->comment = nullptr;
}

// Refusal needs both a successful lookup and a non-null value: a "##noimbedinoutlets##" entry that
// holds null does not stop the inlet from being given to the box.
void jinlet_imbed(jinlet *x, object *containingbox) {
    void *refuse = nullptr;
    if (!containingbox || !x->inlet ||
        (object_obex_lookup(containingbox, sym("##noimbedinoutlets##"), &refuse) == QERR_NONE &&
         refuse))
        return;
    jbox_inlet(containingbox, x->inlet);
}

qlong jinlet_getindex(jinlet *x) {
    object *box = qor::inout_containing_box(&x->b);
    return box && x->inlet ? jbox_getinletindex(box, x->inlet) : 0;
}

// The index is asked for again instead of trusting the field, which otherwise changes only when
// the box is painted and may lag behind after inlets were added or removed.
void jinlet_jsave(jinlet *x, dictionary *d) {
    x->index = jinlet_getindex(x);
    qor::inout_jsave(x->comment, x->index, d);
}

void jinlet_assist(jinlet *x, void *, qlong, qlong, char *s) {
    qor::inout_assist(x->comment, "Outputs Incoming Messages to Patcher", s);
}

void jinlet_mousedoubleclick(jinlet *x) { qor::inout_dblclick(&x->b); }

void jinlet_paint(jinlet *x, object *view) {
    const qlong index = jinlet_getindex(x);
    // The number can change when neighbouring inlets come or go. Storing the new index before
    // asking for the redraw matters: the next paint finds the two equal and asks for no other, so
    // painting does not keep triggering itself.
    if (index != x->index) {
        x->index = index;
        jbox_redrawpeers(&x->b);
    }
    jrgba colour = {x->tricolor[0], x->tricolor[1], x->tricolor[2], x->tricolor[3]};
    // The box's own triangle colour is already in place, so it is what gets painted when "cool" is
    // off.
    if (x->cool)
        jcolor_getcolor(sym("patcher_cool_inlet"), &colour, nullptr);
    // The corners are (0.25, 0.6), (0.5, 0.9) and (0.75, 0.6), a triangle pointing down in the
    // lower part of the box. In a box 30 wide and high they fall at (7.5, 18), (15, 27) and (22.5,
    // 18), with the number's rectangle starting at 1.5. "i" stands in for the number when the
    // index is 0.
    static const qor::InoutLook look = {{0.25, 0.6, 0.5, 0.9, 0.75, 0.6}, 0.05, "i"};
    qor::inout_paint(&x->b, view, index, colour, look);
}

} // extern "C"
