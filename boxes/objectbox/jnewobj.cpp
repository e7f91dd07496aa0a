/*
** boxes/objectbox/jnewobj.cpp
** The object box class ("newobj", alias "newex"): its set-up, its
** attributes, freeing, and the small messages that pass to the object it
** holds. Creation, re-typing, saving and painting have files of their own.
*/
#include "boxes/objectbox/jnewobj.h"
#include "boxes/objectbox/jnewobj_completion.h"

#include "boxes/base/box_record.h"

#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "core/messaging/dispatch.h"
#include "patcher/transforms/object_transforms.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <mutex>

namespace {

// Written as the last step of make_class, so it stays null until set-up has run to the end, and
// for good when class_new fails, since call_once does not repeat a set-up that returned normally.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

using qor::as_method;

// Answers the box text as a single symbol, so "cycle~ 440" comes back as one atom and not two. A
// null text reads as the empty symbol.
qerr get_text(jnewobj *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setsym(*argv, sym(x->text ? x->text : ""));
    return QERR_NONE;
}

// Takes any value and drops it while reporting success, so writing to "text" changes nothing and
// raises no error.
qerr set_readonly(jnewobj *, object *, qlong, atom *) { return QERR_NONE; }

// These three are bound in add_methods so that "preset", "getimage" and "setimage" find a method
// on the box; they leave the box as it is.
void jnewobj_preset(jnewobj *) {}
qlong jnewobj_getimage(jnewobj *) { return 0; }
void jnewobj_setimage(jnewobj *, void *) {}

// Entry n of the 16-colour box palette; anything else is entry 0.
void jnewobj_color(jnewobj *x, qlong n) {
    atom a;
    atom_setlong(&a, n >= 0 && n <= 15 ? n : 0);
    jbox_legacycolormessage(&x->b, sym("color"), 1, &a);
}

void jnewobj_mousedoubleclick(jnewobj *x, object *view, qpt pt, qlong modifiers) {
    object *o = x->b.b_object;
    if (!o)
        return;
    // "dblclick" wins when the held object has both methods, and it gets no view or position. The
    // second call is cast to its full signature because pt is passed by value and has to arrive as
    // the receiver's parameters expect.
    if (method m = zgetfn(o, sym("dblclick")))
        m(o);
    else if (method d = zgetfn(o, sym("mousedoubleclick")))
        qor::function_cast<void (*)(object *, object *, qpt, qlong)>(d)(o, view, pt, modifiers);
}

// 0 while a contained view shows: that view answers for its own clicks.
qlong jnewobj_noautolockunselected(jnewobj *x) {
    return object_attr_get(&x->b.b_ob, sym("boxview")) ? 0 : 1;
}

void jnewobj_updatetextmargins(jnewobj *x, object *patcher) {
    // Without a patcher argument the box's own patcher decides the margins.
    jnewobj_settextmargins(x, patcher ? patcher : x->b.b_patcher);
}

// Sends the held object one message per dragged item, with the item's name as its only argument:
// three items give three messages with the same selector. A count of zero sends nothing.
void jnewobj_drag_newobj_message(jnewobj *x, object *drag, void *, void *, symbol *selector) {
    if (!x->b.b_object || !drag || !selector)
        return;
    const qlong n = qlong(reinterpret_cast<intptr_t>(object_method(drag, sym("itemcount"))));
    for (qlong i = 0; i < n; i++) {
        // Reset on each turn, so an item the drag object leaves unset is skipped and does not
        // repeat the previous name.
        symbol *item = nullptr;
        object_method(drag, sym("getitemstring"), reinterpret_cast<void *>(intptr_t(i)), &item);
        if (!item)
            continue;
        atom a;
        atom_setsym(&a, item);
        typedmess(x->b.b_object, selector, 1, &a);
    }
}

void *jnewobj_objectspecific_enumerate(jnewobj *x, void *a, void *b) {
    return x->b.b_object ? object_method(x->b.b_object, sym("objectspecific_enumerate"), a, b)
                         : nullptr;
}

void *jnewobj_objectspecific_itemchosen(jnewobj *x, void *a) {
    return x->b.b_object ? object_method(x->b.b_object, sym("objectspecific_itemchosen"), a)
                         : nullptr;
}

// The result atom holds the held object's method for the selector (a
// nonzero long) or 0.
qerr jnewobj_understands(jnewobj *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (!rv)
        return QERR_NONE;
    method m = nullptr;
    // Only the first argument counts. A missing or non-symbol argument, or a box without an
    // object, leaves m null and so answers 0; the return code is QERR_NONE either way.
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && x->b.b_object)
        m = zgetfn(x->b.b_object, atom_getsym(argv));
    atom_setlong(rv, qlong(reinterpret_cast<intptr_t>(m)));
    return QERR_NONE;
}

void *jnewobj_notify(jnewobj *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

// The value is given as text and parsed, which is why labels of two words carry inner quotes:
// "Border Color" must stay one symbol.
void add_prop(qorclass *c, const char *attr, const char *prop, const char *type, const char *v) {
    class_attr_addattr_parse(c, sym(attr), sym(prop), sym(type), 0, v);
}

// The value an old document that names no colour takes, also entered in
// the class's table of such attributes.
void add_legacydefault(qorclass *c, const char *attr, const char *value) {
    add_prop(c, attr, "legacydefault", "atom", value);
    // The table is shared by the calls in add_attributes: the one for textcolor creates and stores
    // it, the one for bgcolor finds it there.
    auto *table = static_cast<dictionary *>(class_extra_lookup(c, sym("legacydefaults")));
    if (!table) {
        table = dictionary_new();
        if (!table || class_extra_store(c, sym("legacydefaults"), &table->d_ob) != QERR_NONE)
            return;
    }
    // Key and value are both the attribute's name, so the table serves as a set of names.
    dictionary_appendsym(table, sym(attr), sym(attr));
}

void add_attributes(qorclass *c) {
    // The rectangle is x, y, width and height, so a new box starts 100 wide.
    add_prop(c, "patching_rect", "default", "float64", "0. 0. 100. 0.");
    if (class_attr_get(c, sym("color"))) {
        // A second name for the storage of "color", not a second colour: both use b_color. An
        // offset within jbox holds here because the jbox is the first member of jnewobj.
        object *border = attr_offset_array_new(sym("bordercolor"), sym("float64"), 4, 0, nullptr,
                                               nullptr, 0, qlong(offsetof(jbox, b_color)));
        if (border && class_addattr(c, border) == QERR_NONE) {
            add_prop(c, "bordercolor", "alias", "symbol", "color");
            add_prop(c, "bordercolor", "save", "long", "0");
            add_prop(c, "bordercolor", "nodefaultname", "long", "1");
            add_prop(c, "bordercolor", "invisible", "long", "1");
        }
    }
    add_prop(c, "color", "label", "symbol", "\"Border Color\"");
    add_prop(c, "color", "msgattrname", "symbol", "bordercolor");
    add_prop(c, "color", "stylemap", "symbol", "accentcolor");
    add_prop(c, "color", "preview", "symbol", "horizontal_lines");
    add_prop(c, "textcolor", "stylemap", "symbol", "textcolor_inverse");
    add_prop(c, "textcolor", "preview", "symbol", "text_letter");
    add_legacydefault(c, "textcolor", "0. 0. 0. 1.");
    add_prop(c, "jspainterfile", "invisible", "long", "1");
    // Backed by the four doubles of jnewobj itself, which jnewobj_new fills with 1.0. It has to be
    // added before the properties below, and before the loop that marks it as styled.
    class_addattr(c, attr_offset_array_new(sym("bgcolor"), sym("float64"), 4, 0, nullptr,
                                           as_method(jgraphics_attr_setrgba), 0,
                                           qlong(offsetof(jnewobj, bgcolor))));
    add_prop(c, "bgcolor", "paint", "long", "1");
    add_prop(c, "bgcolor", "style", "symbol", "rgba");
    add_prop(c, "bgcolor", "label", "symbol", "\"Background Color\"");
    add_prop(c, "bgcolor", "save", "long", "1");
    add_prop(c, "bgcolor", "preview", "symbol", "rect_fill");
    add_prop(c, "bgcolor", "category", "symbol", "Color");
    add_legacydefault(c, "bgcolor", "1. 1. 1. 1.");
    for (const char *styled :
         {"color", "textcolor", "fontname", "fontface", "fontsize", "textjustification", "bgcolor"})
        add_prop(c, styled, "styled", "long", "1");
    constexpr qlong READONLY_HIDDEN = 0x202;
    // Goes through a getter and not an offset because the record keeps the text as characters
    // while the attribute's type is a symbol.
    class_addattr(c, attribute_new(sym("text"), sym("symbol"), READONLY_HIDDEN, as_method(get_text),
                                   as_method(set_readonly)));
}

void add_methods(qorclass *c) {
    // Methods marked this way are called straight from C with their own parameter types, so a
    // changed signature here must be matched by its callers; nothing checks the arguments.
    constexpr int CANT = ATOM_CANT;
    class_addmethod(c, as_method(jnewobj_noautolockunselected), "noautolockunselected", CANT, 0);
    class_addmethod(c, as_method(jnewobj_paint), "paint", CANT, 0);
    class_addmethod(c, as_method(jnewobj_jsave), "jsave", CANT, 0);
    class_addmethod(c, as_method(jnewobj_appendtodictionary), "appendtodictionary", CANT, 0);
    class_addmethod(c, as_method(jnewobj_preset), "preset", 0);
    class_addmethod(c, as_method(jnewobj_color), "color", ATOM_LONG, 0);
    class_addmethod(c, as_method(jnewobj_getimage), "getimage", CANT, 0);
    class_addmethod(c, as_method(jnewobj_setimage), "setimage", CANT, 0);
    class_addmethod(c, as_method(jnewobj_mousedoubleclick), "mousedoubleclick", CANT, 0);
    class_addmethod(c, as_method(jnewobj_enter), "enter", CANT, 0);
    class_addmethod(c, as_method(jnewobj_pupdate), "pupdate", CANT, 0);
    class_addmethod(c, as_method(jnewobj_postname), "postname", CANT, 0);
    class_addmethod(c, as_method(jnewobj_updatetextmargins), "updatetextmargins", CANT, 0);
    class_addmethod(c, as_method(jnewobj_notify), "notify", CANT, 0);
    class_addmethod(c, as_method(jnewobj_drag_newobj_message), "drag_newobj_message", CANT, 0);
    class_addmethod(c, as_method(jnewobj_objectspecific_enumerate), "objectspecific_enumerate",
                    CANT, 0);
    class_addmethod(c, as_method(jnewobj_objectspecific_itemchosen), "objectspecific_itemchosen",
                    CANT, 0);
    class_addmethod(c, as_method(jnewobj_understands), "understands", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(jnewobj_setborder), "setborder", ATOM_GIMME, 0);
}

void make_class() {
    // The constructor takes a raw atom list, in which jnewobj_new looks for the box dictionary.
    qorclass *c = class_new("newobj", as_method(jnewobj_new), as_method(jnewobj_free),
                            sizeof(jnewobj), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // Has to come before add_attributes, which puts properties on attributes of the base box such
    // as "color" and "fontsize".
    jbox_initclass(c, JBOX_TEXTFIELD | JBOX_COLOR | JBOX_FIXWIDTH | JBOX_TEXTJUSTIFICATIONATTR |
                          JBOX_BOXVIEW);
    add_attributes(c);
    add_methods(c);
    qor::jnewobj_addcompletionmethods(c);
    jnewobj_addstandardtransforms(c);
    // Registered under "box", the same namespace jnewobj_new falls back to when a patcher names
    // none.
    class_register(sym("box"), c);
    class_alias(c, sym("newex"));
    g_class = c;
}

} // namespace

namespace qor {

// jnewobj_new allocates from this class, so jnewobj_initclass has to run before the first box is
// made.
qorclass *jnewobj_class() { return g_class; }

} // namespace qor

extern "C" {

void jnewobj_initclass(void) { std::call_once(g_once, make_class); }

// Also reached for boxes that were never finished: jnewobj_new frees x when jbox_new fails or the
// text could not be copied, and a box giving way to a user-interface class is freed with no object
// held.
void jnewobj_free(jnewobj *x) {
    if (object *held = x->b.b_object) {
        // A later box whose document says its object is already made takes g_qor_newest, so it
        // must not go on pointing at an object about to be freed.
        if (g_qor_newest == held)
            g_qor_newest = nullptr;
        // Cleared before the object is freed, so that a message reaching the box meanwhile finds
        // nothing held and does not pass on to a half-freed object.
        x->b.b_object = nullptr;
        // The box's header words lend the held object's chains.
        x->b.b_ob.o_inlet = nullptr;
        x->b.b_ob.o_outlet = nullptr;
        object_free(held);
    }
    jbox_free(&x->b);
    // The box's own clone, so freeing it leaves the dictionary given to the constructor alone.
    if (x->kept)
        object_free(x->kept);
    x->kept = nullptr;
    sysmem_freeptr(x->text);
    x->text = nullptr;
}

// The first word of a failed box's text, else the class of the object
// it holds.
void jnewobj_postname(jnewobj *x, symbol **name) {
    if (!name)
        return;
    // An empty box also holds a placeholder but is not marked as failed, so it answers the
    // placeholder's class here.
    if (!x->b.b_bogus) {
        *name = x->b.b_object ? object_classname(x->b.b_object) : sym("");
        return;
    }
    qlong argc = 0;
    atom *argv = nullptr;
    *name = sym("");
    // The text is parsed afresh: a failed "foo 1 2" gives foo, while "5 foo" starts with a number
    // and leaves the name empty.
    if (x->text && atom_setparse(&argc, &argv, x->text) == QERR_NONE && argc > 0 &&
        argv[0].a_type == ATOM_SYM)
        *name = argv[0].a_w.w_sym;
    // Frees only the atoms; the symbol handed back lives in the symbol table and outlasts them.
    sysmem_freeptr(argv);
}

} // extern "C"
