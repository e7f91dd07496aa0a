/*
** core/symbols/symobject.cpp — the class "symobject": a symbol wrapped in an
** object, for external objects that keep symbols in object containers.
*/
#include "core/classes/class_record.h"

#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/symobject.h"

#include <mutex>

namespace {

qorclass *s_symobject_class;

void make_class() {
    qorclass *c = class_new("symobject", qor::as_method(symobject_new), nullptr, sizeof(symobject),
                            nullptr, ATOM_DEFSYM, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_symobject_class = c;
}

} // namespace

extern "C" {

void symobject_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}

symobject *symobject_new(symbol *s) {
    symobject_initclass();
    auto *x = static_cast<symobject *>(object_alloc(s_symobject_class));
    if (!x)
        return nullptr;
    x->s_sym = s ? s : gensym("");
    x->s_flags = 0;
    x->s_thing = nullptr;
    return x;
}

qlong symobject_linklist_match(void *x, void *s) {
    return x && static_cast<symobject *>(x)->s_sym == static_cast<symbol *>(s);
}

} // extern "C"
