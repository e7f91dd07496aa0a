/*
** core/attributes/attr_lock.cpp
** The attribute lock of an object: a recursive mutex object kept under
** "attr_lock" in its extension, made on first use, for callers that read
** and write an object's attributes from several threads.
*/
#include "core/attributes/attr_internal.h"
#include "core/threads/mutex_object.h"
#include "core/objects/object_internal.h"
#include "qor/obex.h"
#include "qor/object.h"

#include <mutex>

namespace qor {
namespace {

// Makes the first lock of an object, so that two threads asking at once
// do not each store one (the later store would free the earlier lock).
std::mutex &creation_guard() {
    static std::mutex guard;
    return guard;
}

mutex_object *stored_lock(void *x) {
    void *lock = nullptr;
    object_obex_lookup(x, attr_syms().attr_lock, &lock);
    return static_cast<mutex_object *>(lock);
}

// Objects that cannot carry an extension cannot keep a lock of their own;
// they share this one, made once, rather than getting a fresh (and never
// freed) mutex on every call.
mutex_object *shared_lock() {
    static mutex_object *const lock = reinterpret_cast<mutex_object *>(mutex_object_new(2));
    return lock;
}

// Whether x can keep an extension: in a slot inside its body, or in the
// inlet chain of a full header.
bool extension_possible(void *x) {
    qorclass *c = object_class(x);
    if (!c)
        return false;
    if (c->c_obexoffset > 0)
        return c->c_obexoffset >= object_headersize(c) &&
               c->c_obexoffset + qlong(sizeof(void *)) <= c->c_size;
    return c->c_obexoffset == 0 && c->c_headerkind == 0;
}

mutex_object *lock_of(void *x, bool make) {
    if (!extension_possible(x))
        return shared_lock();
    if (mutex_object *lock = stored_lock(x))
        return lock;
    if (!make)
        return nullptr;
    std::lock_guard<std::mutex> hold(creation_guard());
    if (mutex_object *lock = stored_lock(x))
        return lock;
    if (!object_obex_enforce(x))
        return nullptr;
    auto lock = reinterpret_cast<mutex_object *>(mutex_object_new(2));
    if (!lock)
        return nullptr;
    if (object_obex_storeflags(x, attr_syms().attr_lock, lock, 0) != QERR_NONE) {
        object_free(lock);
        return nullptr;
    }
    return lock;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr object_attr_lock(void *x) {
    if (object_isnogood(x))
        return QERR_GENERIC;
    mutex_object_init();
    mutex_object *lock = lock_of(x, true);
    if (!lock || !lock->m_mutex)
        return QERR_GENERIC;
    return systhread_mutex_lock(lock->m_mutex);
}

qerr object_attr_unlock(void *x) {
    if (object_isnogood(x))
        return QERR_GENERIC;
    mutex_object *lock = lock_of(x, false);
    if (!lock || !lock->m_mutex)
        return QERR_GENERIC;
    return systhread_mutex_unlock(lock->m_mutex);
}

} // extern "C"
