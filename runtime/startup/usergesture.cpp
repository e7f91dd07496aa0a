/*
** runtime/startup/usergesture.cpp
** User gestures: the mouse gesture open on a thread (from press to
** release) and the functions that want to hear, once, that it ended —
** for example to close the undo step the gesture's edits belong to.
*/
#include "qor/eventcontext.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

namespace {

systhread_key make_key() {
    systhread_key key = 0;
    systhread_key_create(&key, nullptr);
    return key;
}

systhread_key gesture_key() {
    static const systhread_key key = make_key();
    return key;
}

// The gesture whose subscribers this thread is calling: ending it again
// from inside one of them must not free it twice.
thread_local usergesture *t_ending = nullptr;

qlong same_pair(void *item, void *data) {
    auto *a = static_cast<usergesture_subscriber *>(item);
    auto *b = static_cast<usergesture_subscriber *>(data);
    return a->function == b->function && a->data == b->data;
}

qlong call_subscriber(void *item, void *) {
    auto *s = static_cast<usergesture_subscriber *>(item);
    if (s->function)
        s->function(s->data);
    return 0;
}

void gesture_free(usergesture *g) {
    if (g->subscribers)
        object_free(g->subscribers);
    sysmem_freeptr(g);
}

} // namespace

extern "C" {

usergesture *usergesture_begin(uint64_t id) {
    auto *g = static_cast<usergesture *>(sysmem_newptrclear(sizeof(usergesture)));
    if (!g) {
        error("usergesture_begin: out of memory");
        return nullptr;
    }
    g->id = id;
    usergesture_set(g);
    return g;
}

void usergesture_set(usergesture *g) { systhread_setspecific(gesture_key(), g); }

usergesture *usergesture_get(void) {
    return static_cast<usergesture *>(systhread_getspecific(gesture_key()));
}

qlong usergesture_isopen(uint64_t id) {
    usergesture *g = usergesture_get();
    return g && g->id == id;
}

void usergesture_end(void) {
    usergesture *g = usergesture_get();
    if (!g || g == t_ending)
        return;
    usergesture *outer = t_ending;
    t_ending = g;
    if (g->subscribers)
        linklist_funall(g->subscribers, call_subscriber, nullptr);
    t_ending = outer;
    // A subscriber may have opened a new gesture; that one stays current.
    if (usergesture_get() == g)
        usergesture_set(nullptr);
    gesture_free(g);
}

qlong usergesture_add_subscriber_unique(usergesture *g, const usergesture_subscriber *pair) {
    if (!g || !pair) {
        error("usergesture_add_subscriber_unique: %s", g ? "no subscriber" : "no gesture");
        return 0;
    }
    if (!g->subscribers) {
        g->subscribers = linklist_new();
        if (!g->subscribers)
            return 0;
        linklist_flags(g->subscribers, LINKLIST_RAWMEMORY);
    }
    auto key = *pair;
    if (linklist_findfirst(g->subscribers, nullptr, same_pair, &key) >= 0)
        return 0;
    auto *copy = static_cast<usergesture_subscriber *>(sysmem_newptr(sizeof key));
    if (!copy)
        return 0;
    *copy = key;
    linklist_append(g->subscribers, copy);
    return 1;
}

qlong usergesture_add_live_undo_subscriber(usergesture_fn function, void *data) {
    usergesture *g = usergesture_get();
    if (!g)
        return 0;
    const usergesture_subscriber pair = {function, data};
    return usergesture_add_subscriber_unique(g, &pair);
}

} // extern "C"
