/*
** styles/colors/themecolor.cpp
** The "themecolor" object. Its left outlet reports a colour as four
** floats, its right outlet bangs when the watched colour changes, before
** the new value goes out, so that a patch can get ready for it. With no
** colour named it watches "toolbar_background_active", the colour every
** theme changes, so that it bangs on any change of theme.
*/
#include "styles/colors/themecolor.h"

#include "styles/colors/jcolor.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstdio>

namespace {

// Reports, sets and watches one named colour on behalf of a patch. A bang or a lone symbol goes to
// report, which looks the colour up and sends it out; a list or a symbol with arguments goes to
// set, which writes it to the colour table. Changes come back through the colour notifier, to
// which the object is attached from its creation until it is freed, and themecolor_notify turns
// them into output. The stored name serves the bang, the list and the notification alike.
struct t_themecolor {
    object ob;
    symbol *color; /* the empty symbol: none */
    outlet *bang_out;
    outlet *list_out;
};

qorclass *s_themecolor_class = nullptr;

// An empty list passes, so set checks for four arguments before calling this.
bool all_numbers(qlong argc, const atom *argv) {
    for (qlong i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return false;
    return true;
}

// A name that is empty or not in the table sends nothing, so a patch gets no made-up colour.
void report(t_themecolor *x, symbol *name) {
    jrgba c;
    if (!name || !name->name[0] || jcolor_getcolor(name, &c, nullptr) != QERR_NONE)
        return;
    atom out[4];
    jrgba_to_atoms(&c, out);
    outlet_list(x->list_out, nullptr, 4, out);
}

// Takes exactly four numbers: "1. 0. 0." without an alpha is ignored, as is a list with a symbol
// in it.
void set(symbol *name, qlong argc, atom *argv) {
    if (!name || !name->name[0] || argc != 4 || !all_numbers(argc, argv))
        return;
    jrgba c;
    if (atoms_to_jrgba(argc, argv, &c) == QERR_NONE)
        jcolor_setcolor(name, &c, nullptr);
}

void *themecolor_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_themecolor *>(object_alloc(s_themecolor_class));
    if (!x)
        return nullptr;
    // Set before the object is attached, since themecolor_notify reads the name without a null
    // check.
    x->color = gensym("");
    // Outlets are created from right to left, so the bang outlet has to come first to end up on
    // the right.
    x->bang_out = c_outlet_new(x, gensym("bang"));
    x->list_out = c_outlet_new(x, gensym("list"));
    // Counts the arguments before the first "@" attribute. A plain name is stored first and the
    // attributes are processed after it, so "@color" wins when both are given.
    const qlong plain = attr_args_offset(int16_t(argc), argv);
    if (plain > 0 && atom_gettype(argv) == ATOM_SYM)
        x->color = atom_getsym(argv);
    attr_args_process(x, argc, argv);
    // Attached last, when both outlets exist, because a notification uses them.
    if (object *notifier = jcolor_notifier())
        object_attach_byptr_register(x, notifier, gensym("nobox"));
    return x;
}

void themecolor_free(t_themecolor *x) {
    if (object *notifier = jcolor_notifier())
        object_detach_byptr(x, notifier);
}

void themecolor_bang(t_themecolor *x) { report(x, x->color); }

void themecolor_list(t_themecolor *x, symbol *, qlong argc, atom *argv) {
    set(x->color, argc, argv);
}

// The symbol names the colour for this message only: "bgcolor" reports it, "bgcolor 1. 0. 0. 1."
// sets it, and the watched name stays the same.
void themecolor_anything(t_themecolor *x, symbol *s, qlong argc, atom *argv) {
    if (argc == 0)
        report(x, s);
    else
        set(s, argc, argv);
}

void themecolor_notify(t_themecolor *x, symbol *, symbol *msg, void *, void *data) {
    // A colour change arrives without a message name and with the colour's symbol as data; other
    // notifications are passed over.
    if (msg)
        return;
    auto *id = static_cast<symbol *>(data);
    const bool none = !x->color->name[0];
    // Symbols are unique for their text, so comparing pointers compares names.
    if (id != x->color && !(none && id == gensym("toolbar_background_active")))
        return;
    outlet_bang(x->bang_out);
    if (!none)
        report(x, x->color);
}

void themecolor_assist(t_themecolor *, void *, qlong io, qlong index, char *s) {
    if (!s)
        return;
    const char *text = io == 1 ? "list Sets Color, bang Reports Color"
                       : index == 0 ? "(list) Color Value"
                                    : "bang When Color Changes";
    std::snprintf(s, 512, "%s", text);
}

} // namespace

extern "C" {

void themecolor_initclass() {
    // The pointer is stored only once the class is registered, so a failed class_new can be tried
    // again by a later call.
    if (s_themecolor_class)
        return;
    qorclass *c = class_new("themecolor", qor::as_method(themecolor_new),
                            qor::as_method(themecolor_free), sizeof(t_themecolor), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(themecolor_bang), "bang", 0);
    class_addmethod(c, qor::as_method(themecolor_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(themecolor_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(themecolor_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(themecolor_assist), "assist", ATOM_CANT, 0);
    symbol *name = gensym("color");
    // No getter or setter: the attribute reads and writes the field directly, so changing the name
    // sends nothing out by itself.
    class_addattr(c, attr_offset_new(name, gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_themecolor, color)));
    class_attr_addattr_parse(c, name, gensym("label"), gensym("symbol"), 0, "\"Color Name\"");
    class_attr_addattr_parse(c, name, gensym("basic"), gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    s_themecolor_class = c;
}

} // extern "C"
