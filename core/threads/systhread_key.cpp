/*
** core/threads/systhread_key.cpp
** Per-thread values under keys. Keys carry no destructor: values are owned and
** released by the code that set them, on the thread that set them.
*/
#include "qor/post.h"
#include "qor/systhread.h"

#include <pthread.h>

static_assert(sizeof(pthread_key_t) <= sizeof(systhread_key));

namespace {

pthread_key_t native_of(systhread_key key) { return static_cast<pthread_key_t>(key); }

} // namespace

extern "C" {

qerr systhread_key_create(systhread_key *key, systhread_key_destructor destructor) {
    if (destructor) {
        error("systhread_key_create: destructor must be NULL!");
        return QERR_GENERIC;
    }
    if (!key)
        return QERR_GENERIC;
    pthread_key_t native;
    int err = pthread_key_create(&native, nullptr);
    if (!err)
        *key = native;
    return err;
}

qerr systhread_key_delete(systhread_key key) { return pthread_key_delete(native_of(key)); }

qerr systhread_setspecific(systhread_key key, const void *value) {
    return pthread_setspecific(native_of(key), value);
}

void *systhread_getspecific(systhread_key key) { return pthread_getspecific(native_of(key)); }

} // extern "C"
