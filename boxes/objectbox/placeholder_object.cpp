/*
** boxes/objectbox/placeholder_object.cpp
** The placeholder object ("jbogus", box namespace): an object box whose
** text makes nothing holds one. It takes every message and does nothing
** with it, and grows inlets and outlets as the document's patch lines ask
** for them, so the lines stay connected and are written back.
*/
#include "boxes/objectbox/placeholder_object.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/nametab.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstring>
#include <mutex>

namespace {

// A document asking for a line to a higher index than this is damaged;
// growing that many inlets would only eat memory.
constexpr qlong kMaxIolets = 1024;

qorclass *g_class = nullptr;
std::once_flag g_once;

void *placeholder_new(symbol *, qlong, atom *) { return object_alloc(g_class); }

void ignore(object *) {}

object *held_placeholder(object *box) {
    object *held = box ? jbox_get_object(box) : nullptr;
    return held && held != box && jbogus_is(held) ? held : nullptr;
}

// The placeholder held by the box, when index is one it may grow to; a
// damaged index is said on the box.
object *growable(object *box, qlong index, const char *what) {
    object *x = held_placeholder(box);
    if (!x || index < 0)
        return nullptr;
    if (index >= kMaxIolets) {
        object_error(box, "no %s %lld: a missing object keeps at most %lld", what,
                     static_cast<long long>(index), static_cast<long long>(kMaxIolets));
        return nullptr;
    }
    return x;
}

void make_class() {
    qorclass *c = class_new("jbogus", qor::as_method(placeholder_new), nullptr, sizeof(object),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Every inlet is an appended one, so a line to inlet n finds inlet n.
    c->c_noinlet = 1;
    // Any arguments at all, so that no message is refused for its shape.
    for (const char *selector : {"int", "float", "bang", "list", "anything"})
        class_addmethod(c, qor::as_method(ignore), selector, ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(jbogus_helpname), "helpname", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jbogus_initclass(void) {
    std::call_once(g_once, make_class);
    jbox_placeholder_initclass();
}

// The help of the class the box asked for: the first word of its text,
// through the object-name table when it knows a help file for it.
void jbogus_helpname(object *x, char *name) {
    if (!name)
        return;
    std::strcpy(name, "jbogus");
    void *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) != QERR_NONE || !box)
        return;
    symbol *text = object_attr_getsym(box, gensym("text"));
    if (!text || !text->name[0])
        return;
    char word[256];
    strncpy_zero(word, text->name, sizeof word);
    word[std::strcspn(word, " \t\r\n")] = '\0';
    if (!word[0])
        return;
    char help[256] = {};
    if (nametab_helpname(help, gensym(word)) && help[0])
        strncpy_zero(name, help, 256);
    else
        strncpy_zero(name, word, 256);
}


object *jbogus_new(void) {
    jbogus_initclass();
    return g_class ? static_cast<object *>(object_alloc(g_class)) : nullptr;
}

bool jbogus_is(object *x) { return g_class && x && object_class(x) == g_class; }

void *jbogus_makeinlet(object *box, qlong index) {
    object *x = growable(box, index, "inlet");
    if (!x)
        return nullptr;
    while (inlet_count(x) <= index)
        if (!inlet_append(x, x, nullptr, nullptr))
            return nullptr;
    jbox_io(reinterpret_cast<jbox *>(box));
    jbox_redraw(reinterpret_cast<jbox *>(box));
    return inlet_nth(x, index);
}

void *jbogus_makeoutlet(object *box, qlong index) {
    object *x = growable(box, index, "outlet");
    if (!x)
        return nullptr;
    while (outlet_count(x) <= index)
        if (!outlet_append(x, nullptr, nullptr))
            return nullptr;
    jbox_io(reinterpret_cast<jbox *>(box));
    jbox_redraw(reinterpret_cast<jbox *>(box));
    return outlet_nth(x, index);
}

} // extern "C"
