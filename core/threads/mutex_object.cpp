/*
** core/threads/mutex_object.cpp
** The mutex object: an object that owns one system mutex, so that a lock
** can be stored in an extension and die with it.
*/
#include "core/threads/mutex_object.h"
#include "core/objects/object_internal.h"
#include "qor/object.h"
#include "qor/obex.h"

#include <mutex>

namespace {

qorclass *mutex_class = nullptr;
std::once_flag mutex_once;

void make_mutex_class() {
    qorclass *c = class_new("mutex_object", qor::function_cast<method>(mutex_object_new),
                            qor::function_cast<method>(mutex_object_free), sizeof(mutex_object),
                            nullptr, ATOM_LONG, 0);
    if (!c)
        return;
    class_register(qor::obex_keys().nobox, c);
    mutex_class = c;
}

} // namespace

extern "C" {

qerr mutex_object_init(void) {
    std::call_once(mutex_once, make_mutex_class);
    return mutex_class ? QERR_NONE : QERR_GENERIC;
}

object *mutex_object_new(qlong flags) {
    if (mutex_object_init() != QERR_NONE)
        return nullptr;
    auto *x = static_cast<mutex_object *>(object_alloc(mutex_class));
    if (!x)
        return nullptr;
    if (systhread_mutex_new(&x->m_mutex, flags) != QERR_NONE) {
        x->m_mutex = nullptr;
        object_free(x);
        return nullptr;
    }
    return &x->m_ob;
}

void mutex_object_free(object *x) {
    auto *m = reinterpret_cast<mutex_object *>(x);
    if (m && m->m_mutex) {
        systhread_mutex_free(m->m_mutex);
        m->m_mutex = nullptr;
    }
}

} // extern "C"
