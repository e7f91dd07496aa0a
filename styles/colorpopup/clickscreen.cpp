/*
** styles/colorpopup/clickscreen.cpp
** "clickscreen": an invisible box over an area of a generated patcher that
** hands its presses and releases to a listener. It draws nothing.
*/
#include "styles/colorpopup/clickscreen.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/obex.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

// Registers a box class whose paint handler is empty and whose mouse handlers forward to the
// object in its listener attribute. A press or release goes through tell, which looks up the
// listener's method by name and calls it at once with the box, view, modifiers and point. With no
// listener, or one lacking that method, the event is dropped. The jbox must stay the first member,
// because a pointer to the one is cast to the other.
struct t_clickscreen {
    jbox b;
    object *listener;
};

constexpr qlong kBoxFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH; // 0x42

qorclass *g_class = nullptr;
std::once_flag g_once;

using ClickFn = void (*)(object *, object *, object *, qlong, double, double);

void *clickscreen_new(symbol *, qlong argc, atom *argv) {
    // A null listener makes tell drop mouse events until one is set.
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv,
                                    [](jbox *b) { reinterpret_cast<t_clickscreen *>(b)->listener = nullptr; });
}

void clickscreen_free(t_clickscreen *x) { jbox_free(&x->b); }

// Called directly, as the listener's own function: the pop-up handles a
// press before the box returns.
void tell(t_clickscreen *x, const char *name, object *view, qpt pt, qlong modifiers) {
    if (!x->listener)
        return;
    method m = zgetfn(x->listener, gensym(name));
    if (!m)
        return;
    // The listener's method must have exactly the ClickFn parameters, with x and y as two doubles
    // rather than a qpt; popup_mousedown is such a method.
    reinterpret_cast<ClickFn>(reinterpret_cast<void (*)()>(m))(x->listener, &x->b.b_ob, view, modifiers, pt.x,
                                                                pt.y);
}

void clickscreen_mousedown(t_clickscreen *x, object *view, qpt pt, qlong modifiers) {
    tell(x, "clickscreen_mousedown", view, pt, modifiers);
}

void clickscreen_mouseup(t_clickscreen *x, object *view, qpt pt, qlong modifiers) {
    tell(x, "clickscreen_mouseup", view, pt, modifiers);
}

void clickscreen_paint(t_clickscreen *, object *) {}

void make_class() {
    qorclass *c = class_new("clickscreen", qor::as_method(clickscreen_new), qor::as_method(clickscreen_free),
                            sizeof(t_clickscreen), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kBoxFlags);
    class_addmethod(c, qor::as_method(clickscreen_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(clickscreen_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(clickscreen_mouseup), "mouseup", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("listener"), gensym("object"), 0, nullptr, nullptr,
                                     static_cast<qlong>(offsetof(t_clickscreen, listener))));
    class_register(gensym("box"), c);
    // clickscreen_new builds its boxes from this pointer.
    g_class = c;
}

} // namespace

// Later calls do nothing, so each user of the class may call this first.
extern "C" void clickscreen_initclass(void) { std::call_once(g_once, make_class); }
