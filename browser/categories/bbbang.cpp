/*
** browser/categories/bbbang.cpp
** The "bbbang" box object.
*/
#include "browser/categories/bbbang.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>

namespace qor::owners {

namespace {

// Defines a box object that turns a "bang" into a "bbbang" notice to whatever is attached to it.
qorclass *g_class = nullptr;

// Gives null until make_class has succeeded, so no object is allocated from a class that does not
// exist.
void *bbbang_new(symbol *, qlong, atom *) { return g_class ? object_alloc(g_class) : nullptr; }

void bbbang_bang(object *x) { object_notify(x, gensym("bbbang"), nullptr); }

void make_class() {
    qorclass *c = class_new("bbbang", as_method(bbbang_new), nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(bbbang_bang), "bang", 0);
    class_register(gensym("box"), c);
    // Stored last, once the class has its method and is registered.
    g_class = c;
}

} // namespace

void bbbang_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

} // namespace qor::owners
