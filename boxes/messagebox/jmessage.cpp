/*
** boxes/messagebox/jmessage.cpp
** The message box class: its set-up, its colours following the style
** (a light fill, a frame in the accent colour, text in the text colour),
** making and freeing, and its text: typed in the text field, read from
** the box dictionary, answered for the editing controller's undo.
*/
#include "boxes/messagebox/jmessage.h"

#include "boxes/base/box_from_dictionary.h"
#include "boxes/base/box_record.h"
#include "boxes/base/jbox_rects.h"
#include "boxes/text/textfield.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/textfield.h"

#include <cstddef>
#include <mutex>

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

// It draws its own frame (JBOX_NODRAWBOX): the patcher's common border
// would hide the frame that tells it from an object box.
constexpr qlong kFlags = JBOX_TEXTFIELD | JBOX_BINBUF | JBOX_DRAWFIRSTIN | JBOX_COLOR |
                         JBOX_FIXWIDTH | JBOX_NODRAWBOX;

symbol *sym(const char *text) { return gensym(text); }

using qor::as_method;

// The sending thread and the main thread both reach the buffer.
critical buffer_lock(jmessage *x) { return scheduler_get_timer_critical(scheduler_fromobject(x)); }

void show_text(void *x, symbol *, short, atom *) {
    jbox_updatetextfield_safe(&static_cast<jmessage *>(x)->b, 1);
}

qerr get_text(jmessage *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    char *text = nullptr;
    qlong size = 0;
    jmessage_gettext(x, &size, &text);
    atom_setsym(*argv, sym(text ? text : ""));
    sysmem_freeptr(text);
    return QERR_NONE;
}

qerr set_readonly(jmessage *, object *, qlong, atom *) { return QERR_NONE; }

bool is_number(const atom *a) {
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT;
}

// True for several atoms of a message or for one number: one text (a
// string or a symbol) the box has parsed already.
bool message_atoms(qlong n, const atom *v) {
    for (qlong i = 0; i < n; i++)
        if (atom_gettype(v + i) == ATOM_OBJ)
            return false;
    return n > 1 || (n == 1 && is_number(v));
}

// "@text" followed by several words, or by a number, arrives as atoms
// rather than one text.
void take_atom_text(jmessage *x, dictionary *d) {
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, sym("text"), &n, &v) != QERR_NONE || !message_atoms(n, v))
        return;
    if (atombuf *made = atombuf_new(n, v)) {
        atombuf_set(made, 0, 0);
        qor::jmessage_replace(x, made);
    }
}

void set_textfield(jmessage *x) {
    object *field = x->b.b_textfield;
    if (!field)
        return;
    qor::textfield_typedasbox(field);
    textfield_set_textmargins(field, 4, 4, 4, 4);
}

void init(jbox *b) {
    auto *x = reinterpret_cast<jmessage *>(b);
    x->out = c_outlet_new(x, nullptr);
    x->argc = 0;
    x->pressed = 0;
    set_textfield(x);
}

void add_prop(qorclass *c, const char *attr, const char *prop, const char *type, const char *v) {
    class_attr_addattr_parse(c, sym(attr), sym(prop), sym(type), 0, v);
}

// A colour read from the style until the box is given its own; stylemap
// names the style's colour it follows.
void styled_colour(qorclass *c, const char *attr, const char *label, const char *stylemap) {
    add_prop(c, attr, "style", "symbol", "rgba");
    add_prop(c, attr, "paint", "long", "1");
    add_prop(c, attr, "save", "long", "1");
    add_prop(c, attr, "category", "symbol", "Color");
    add_prop(c, attr, "label", "symbol", label);
    class_attr_setstyle(c, sym(attr));
    if (stylemap)
        class_attr_stylemap(c, sym(attr), sym(stylemap));
}

void add_attributes(qorclass *c) {
    add_prop(c, "patching_rect", "default", "float64", "0. 0. 50. 0.");
    class_addattr(c, attr_offset_array_new(sym("bgcolor"), sym("float64"), 4, 0, nullptr,
                                           as_method(jgraphics_attr_setrgba), 0,
                                           qlong(offsetof(jmessage, bgcolor))));
    styled_colour(c, "bgcolor", "\"Background Color\"", "lightcolor");
    styled_colour(c, "color", "\"Border Color\"", "accentcolor");
    styled_colour(c, "textcolor", "\"Text Color\"", nullptr);
    class_addattr(c, attribute_new(sym("text"), sym("symbol"),
                                   ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY,
                                   as_method(get_text), as_method(set_readonly)));
    add_prop(c, "text", "invisible", "long", "1");
}

void add_methods(qorclass *c) {
    constexpr int CANT = ATOM_CANT, GIMME = ATOM_GIMME;
    class_addmethod(c, as_method(jmessage_bang), "bang", 0);
    class_addmethod(c, as_method(jmessage_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(jmessage_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(jmessage_list), "list", GIMME, 0);
    class_addmethod(c, as_method(jmessage_anything), "anything", GIMME, 0);
    class_addmethod(c, as_method(jmessage_set), "set", GIMME, 0);
    class_addmethod(c, as_method(jmessage_mousedown), "mousedown", CANT, 0);
    class_addmethod(c, as_method(jmessage_mouseup), "mouseup", CANT, 0);
    class_addmethod(c, as_method(jmessage_enter), "enter", CANT, 0);
    class_addmethod(c, as_method(jmessage_gettext), "gettext", CANT, 0);
    class_addmethod(c, as_method(jmessage_paint), "paint", CANT, 0);
}

void make_class() {
    qorclass *c = class_new("message", as_method(jmessage_new), as_method(jmessage_free),
                            sizeof(jmessage), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kFlags);
    add_attributes(c);
    add_methods(c);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

namespace qor {

void jmessage_replace(jmessage *x, atombuf *made) {
    if (!made)
        return;
    critical region = buffer_lock(x);
    critical_enter(region);
    atombuf *old = x->b.b_boxatoms;
    x->b.b_boxatoms = made;
    critical_exit(region);
    atombuf_free(old);
    if (systhread_ismainthread())
        show_text(x, nullptr, 0, nullptr);
    else
        defer_low(x, show_text, nullptr, 0, nullptr);
}

atombuf *jmessage_copyatoms(jmessage *x) {
    critical region = buffer_lock(x);
    critical_enter(region);
    atombuf *ab = x->b.b_boxatoms;
    atombuf *copy = ab ? atombuf_new(ab->a_argc, ab->a_argv) : nullptr;
    critical_exit(region);
    return copy;
}

} // namespace qor

extern "C" {

void jmessage_initclass(void) { std::call_once(g_once, make_class); }

void *jmessage_new(symbol *, qlong argc, atom *argv) {
    jbox *b = qor::box_from_dictionary(g_class, kFlags, argc, argv, init);
    if (b)
        take_atom_text(reinterpret_cast<jmessage *>(b),
                       static_cast<dictionary *>(object_dictionaryarg(argc, argv)));
    return b;
}

void jmessage_free(jmessage *x) { jbox_free(&x->b); }

void jmessage_enter(jmessage *x) {
    const char *text = x->b.b_textfield
                           ? textfield_getptr(reinterpret_cast<t_textfield *>(x->b.b_textfield))
                           : nullptr;
    if (!text)
        return;
    atombuf *made = qor::box_textatoms(text);
    if (!made) {
        object_error(&x->b.b_ob, "out of memory: the text stays as it was");
        return;
    }
    qor::jmessage_replace(x, made);
}

void jmessage_gettext(jmessage *x, qlong *size, char **text) {
    if (!size || !text)
        return;
    *text = nullptr;
    *size = 0;
    atombuf *copy = qor::jmessage_copyatoms(x);
    if (copy)
        atom_gettext(copy->a_argc, copy->a_argv, size, text, 0);
    atombuf_free(copy);
}

} // extern "C"
