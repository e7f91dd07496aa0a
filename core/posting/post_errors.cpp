/*
** core/posting/post_errors.cpp
** Error lines beyond the console: the error count, and the subscribers
** (error objects) that receive each error as the message "error" with the
** poster's name and the line's words as atoms.
*/
#include "core/posting/post_errors.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <atomic>
#include <mutex>

namespace qor {
namespace {

std::atomic<qlong> g_errorcount{0};
std::atomic<linklist *> g_subscribers{nullptr};
std::once_flag g_subscribers_once;

linklist *subscribers_make() {
    std::call_once(g_subscribers_once, [] {
        linklist *list = linklist_new();
        // Subscribers belong to whoever subscribed them.
        if (list)
            linklist_flags(list, LINKLIST_REFERENCE);
        g_subscribers.store(list, std::memory_order_release);
    });
    return g_subscribers.load(std::memory_order_acquire);
}

// The poster's console name and a colon, then the words of the line; the
// array holds kErrorAtomsMax atoms and the words stop there.
int16_t error_atoms(object *owner, const char *line, atom *atoms) {
    int16_t used = 0;
    if (owner) {
        char name[POST_LINE_MAX];
        snprintf_zero(name, sizeof name, "%s:", postrow_refname(owner)->name);
        atom_setsym(&atoms[used++], gensym(name));
    }
    int16_t words = static_cast<int16_t>(kErrorAtomsMax - used);
    if (text_toatoms(line, &words, atoms + used) != QERR_NONE)
        words = 0;
    return static_cast<int16_t>(used + words);
}

struct ErrorMessage {
    int16_t count;
    atom *atoms;
};

qlong send_error(void *subscriber, void *data) {
    static symbol *const s_error = gensym("error");
    auto *m = static_cast<ErrorMessage *>(data);
    object_method_typed(subscriber, s_error, m->count, m->atoms, nullptr);
    return 0;
}

} // namespace

void error_report(object *owner, const char *line) {
    linklist *list = g_subscribers.load(std::memory_order_acquire);
    if (list && linklist_getsize(list) > 0) {
        atom atoms[kErrorAtomsMax];
        ErrorMessage m{error_atoms(owner, line, atoms), atoms};
        linklist_funall(list, send_error, &m);
    }
    g_errorcount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace qor

extern "C" {

qlong errorcount_get(void) { return qor::g_errorcount.load(std::memory_order_relaxed); }

void errorcount_set(qlong count) { qor::g_errorcount.store(count, std::memory_order_relaxed); }

void error_subscribe(void *x) {
    if (linklist *list = x ? qor::subscribers_make() : nullptr)
        linklist_append(list, x);
}

void error_unsubscribe(void *x) {
    if (linklist *list = qor::g_subscribers.load(std::memory_order_acquire))
        linklist_chuckobject(list, x);
}

} // extern "C"
