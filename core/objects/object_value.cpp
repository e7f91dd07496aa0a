/*
** core/objects/object_value.cpp
** The value protocol: "getvalueof" and "setvalueof" (and their forms with
** an extra argument), the answer of objects that do not implement it, and
** the notification of clients after a value is set.
*/
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "core/objects/obex_services.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstdio>

namespace {

qerr as_result(void *r) { return static_cast<qerr>(reinterpret_cast<intptr_t>(r)); }

// Whether x answers s as object_getmethod finds it: its class's methods and
// attributes, then its own attributes.
bool answers(void *x, symbol *s) { return my_object_getmethod(x, s) != nullptr; }

// The class's own part of that answer for the two selectors with "_ext",
// found once and kept in the class record until its methods or attributes
// change: every value set and read asks, and hardly a class answers.
int32_t class_value_ext(qorclass *c) {
    std::atomic_ref<int32_t> kept(c->c_value_ext);
    int32_t bits = kept.load(std::memory_order_acquire);
    if (bits & CLASS_VALUE_EXT_KNOWN)
        return bits;
    const qor::ObexKeys &k = qor::obex_keys();
    bits = CLASS_VALUE_EXT_KNOWN;
    const auto declares = [c](symbol *selector) {
        void *attr = nullptr;
        return class_method(c, selector) != method_false ||
               (class_attr_method(c, selector, &attr, nullptr), attr != nullptr);
    };
    if (declares(k.getvalueof_ext))
        bits |= CLASS_VALUE_EXT_GET;
    if (declares(k.setvalueof_ext))
        bits |= CLASS_VALUE_EXT_SET;
    kept.store(bits, std::memory_order_release);
    return bits;
}

bool answers_ext(void *x, symbol *s, int32_t bit) {
    auto *o = static_cast<object *>(x);
    qorclass *c = qor::object_isvalid(o) ? qor::object_class_of(o) : nullptr;
    if (!c || (class_value_ext(c) & bit))
        return answers(x, s);
    // The class does not: only an attribute of the object's own can.
    if ((c->c_flags & CLASS_FLAG_NO_ATTRIBUTE_MESSAGES) || !qor::obex_own_attributes(x))
        return false;
    return answers(x, s);
}

// Sends a selector of the value protocol to x: to an object of a class
// whose list holds the entry, that entry's function is called straight,
// which is what object_method would call, without reading its eight words
// and choosing the kind of receiver again; everything else goes through
// object_method. A value set calls the owner's setter and getter in turn.
using ValueMethod = object_value_fn;

// The entry's function for s on an object of a class, or null where the
// call goes through object_method.
ValueMethod direct(object *o, symbol *s) {
    if (qor::object_isvalid(o) && qor::object_listmark(o) == CLASS_MESSLIST_MAGIC)
        if (const messlist *m = object_mess(o, s); m && m->m_fun)
            return qor::function_cast<ValueMethod>(m->m_fun);
    return nullptr;
}

void *send(void *x, symbol *s, void *a, void *b, void *c) {
    if (ValueMethod fn = direct(static_cast<object *>(x), s))
        return fn(x, a, b, c);
    return object_method(x, s, a, b, c);
}

} // namespace

extern "C" {

qerr object_getvalueof(void *x, qlong *argc, atom **argv) {
    if (!x || !argc || !argv)
        return QERR_BADARG;
    return as_result(object_method(x, qor::obex_keys().getvalueof, argc, argv));
}

qerr object_setvalueof(void *x, qlong argc, atom *argv) {
    if (!x || !argv)
        return QERR_BADARG;
    const qor::ObexKeys &k = qor::obex_keys();
    qerr result = as_result(object_method(x, k.setvalueof, argc, argv));
    object_notify(x, k.setvalueof, nullptr);
    return result;
}

qerr object_getvalueof_ext(void *x, qlong *argc, atom **argv, void *extra) {
    if (!x || !argc || !argv)
        return QERR_BADARG;
    const qor::ObexKeys &k = qor::obex_keys();
    if (answers_ext(x, k.getvalueof_ext, CLASS_VALUE_EXT_GET))
        return as_result(send(x, k.getvalueof_ext, argc, argv, extra));
    return as_result(send(x, k.getvalueof, argc, argv, nullptr));
}

qerr object_setvalueof_ext(void *x, qlong argc, atom *argv, void *extra) {
    if (!x || !argv)
        return QERR_BADARG;
    const qerr result = object_setvalueof_ext_quiet(x, argc, argv, extra);
    object_notify(x, qor::obex_keys().setvalueof, nullptr);
    return result;
}

qerr object_setvalueof_ext_quiet(void *x, qlong argc, atom *argv, void *extra) {
    if (!x || !argv)
        return QERR_BADARG;
    const qor::ObexKeys &k = qor::obex_keys();
    return answers_ext(x, k.setvalueof_ext, CLASS_VALUE_EXT_SET)
               ? as_result(send(x, k.setvalueof_ext, reinterpret_cast<void *>(argc), argv, extra))
               : as_result(send(x, k.setvalueof, reinterpret_cast<void *>(argc), argv, nullptr));
}

ObjectValueFunctions object_value_functions(void *x) {
    auto *o = static_cast<object *>(x);
    // An object's own methods come and go without the epoch.
    qorclass *c = qor::object_isvalid(o) ? qor::object_class_of(o) : nullptr;
    if (!c || (c->c_flags & CLASS_FLAG_OBJECT_METHODS))
        return {};
    const qor::ObexKeys &k = qor::obex_keys();
    const bool get_ext = answers_ext(x, k.getvalueof_ext, CLASS_VALUE_EXT_GET);
    const bool set_ext = answers_ext(x, k.setvalueof_ext, CLASS_VALUE_EXT_SET);
    return {direct(o, get_ext ? k.getvalueof_ext : k.getvalueof),
            direct(o, set_ext ? k.setvalueof_ext : k.setvalueof)};
}

qerr object_getvalueof_default(void *x, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_BADARG;
    if (*argc == 0 || !*argv) {
        auto *room = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!room)
            return QERR_OUTOFMEM;
        *argv = room;
    }
    char text[256];
    std::snprintf(text, sizeof text, "object (%s)", object_classname(x)->name);
    *argc = 1;
    (*argv)->a_type = ATOM_SYM;
    (*argv)->a_w.w_sym = gensym(text);
    return QERR_NONE;
}

} // extern "C"
