/*
** core/objects/object_value.cpp
** The value protocol: "getvalueof" and "setvalueof" (and their forms with
** an extra argument), the answer of objects that do not implement it, and
** the notification of clients after a value is set.
*/
#include "core/objects/object_internal.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>

namespace {

qerr as_result(void *r) { return static_cast<qerr>(reinterpret_cast<intptr_t>(r)); }

bool answers(void *x, symbol *s) { return my_object_getmethod(x, s) != nullptr; }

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
    if (answers(x, k.getvalueof_ext))
        return as_result(object_method(x, k.getvalueof_ext, argc, argv, extra));
    return as_result(object_method(x, k.getvalueof, argc, argv));
}

qerr object_setvalueof_ext(void *x, qlong argc, atom *argv, void *extra) {
    if (!x || !argv)
        return QERR_BADARG;
    const qor::ObexKeys &k = qor::obex_keys();
    qerr result = answers(x, k.setvalueof_ext)
                      ? as_result(object_method(x, k.setvalueof_ext, argc, argv, extra))
                      : as_result(object_method(x, k.setvalueof, argc, argv));
    object_notify(x, k.setvalueof, nullptr);
    return result;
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
