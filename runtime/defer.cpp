/*
** runtime/defer.cpp
** Deferred calls. Until the main queue exists every call runs at once on
** the calling thread; when the main-thread queue is built it takes over
** calls made from other threads, and the interface stays as it is.
*/
#include "qor/defer.h"

extern "C" {

void *defer(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    if (fn)
        fn(owner, selector, argc, argv);
    return nullptr;
}

void *defer_medium(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    return defer(owner, fn, selector, argc, argv);
}

} // extern "C"
