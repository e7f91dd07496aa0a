/*
** core/messaging/connection_node.cpp
** Connection nodes (class "dll"): the links of an outlet's connection list
** and of an inlet's list of feeding outlets, with the monitors that patch
** line probes attach to a connection.
*/
#include "core/messaging/inout_internal.h"
#include "core/objects/object_internal.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"

#include <mutex>

namespace {

qorclass *g_dll_class = nullptr;
std::once_flag g_dll_once;

void make_dll_class() {
    g_dll_class =
        class_new("dll", qor::function_cast<method>(dll_new), qor::function_cast<method>(dll_free),
                  sizeof(dll), nullptr, ATOM_CANT, 0);
}

} // namespace

namespace qor {

// The class is made on first use. call_once makes threads that arrive together wait for the one
// registration, so they all read the same finished pointer.
qorclass *dll_class() {
    std::call_once(g_dll_once, make_dll_class);
    return g_dll_class;
}

} // namespace qor

extern "C" {

void dll_initclass(void) { qor::dll_class(); }

// Links the node behind prev, with no node after it. prev should be the end of its list, because
// its d_next is overwritten.
dll *dll_new(dll *prev) {
    auto *x = static_cast<dll *>(object_alloc(qor::dll_class()));
    if (!x)
        return nullptr;
    x->d_prev = prev;
    x->d_next = nullptr;
    x->d_target = nullptr;
    x->d_data.fn = nullptr;
    x->d_flags = 0;
    if (prev)
        prev->d_next = x;
    return x;
}

void dll_free(dll *x) {
    if (!x)
        return;
    // Taking B out of A-B-C joins A and C in both directions. A list head kept elsewhere is not
    // touched, so whoever holds it must move it when the first node goes.
    if (x->d_prev)
        x->d_prev->d_next = x->d_next;
    if (x->d_next)
        x->d_next->d_prev = x->d_prev;
    x->d_prev = x->d_next = nullptr;
}

void dll_addentry(dll *x, qlong flags, symbol *key, void *monitor) {
    if (!x || !key)
        return;
    // Adding replaces the whole flag word, while dll_removeentry clears just the bits it is given.
    x->d_flags = flags;
    // An entry already stored under the key is dropped first, so a key has one monitor at a time.
    object_obex_chuck(x, key);
    object_obex_storeflags(x, key, monitor, 1);
}

void dll_removeentry(dll *x, qlong flags, symbol *key) {
    if (!x || !key)
        return;
    x->d_flags &= ~flags;
    object_obex_chuck(x, key);
}

// key does two jobs: it finds the monitor stored on the node and is also the message sent to it.
// Without a monitor under that key nothing happens.
void dll_notify(dll *x, symbol *key, void *a, void *b, void *c) {
    void *target = nullptr;
    if (!x || !key || object_obex_lookup(x, key, &target) != QERR_NONE || !target)
        return;
    object_method_imp(target, key, a, b, c, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // extern "C"
