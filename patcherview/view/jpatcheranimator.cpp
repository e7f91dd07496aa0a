/*
** patcherview/view/jpatcheranimator.cpp
** The patcher animator ("jpatcheranimator", nobox): a main-thread clock
** that steps every task with its progress through the task's duration,
** then once more with done set, and removes it.
*/
#include "patcherview/view/jpatcheranimator.h"

#include "core/classes/class_record.h"
#include "runtime/scheduler/scheduler_seams.h"

#include "qor/class.h"
#include "qor/clock.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <mutex>
#include <vector>

namespace {

struct Task {
    double start;
    jpatcheranimator_fn fn;
    object *obj;
    void *data;
    double duration;
};

struct Animator {
    object ob;
    object *owner;
    qorclock *clock;
    std::vector<Task> *tasks;
    double ticktime;
    // A step may cancel tasks (a line freed by its own last step): while
    // the list is walked, cancelled tasks are only emptied, and removed
    // after the walk.
    qlong walking;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *key() { return gensym("##patcheranimator##"); }

bool animates(const Animator *a, const object *obj) {
    for (const Task &t : *a->tasks)
        if (t.fn && t.obj == obj)
            return true;
    return false;
}

// Answers true when the task is over.
bool step(Animator *a, Task &t) {
    if (!t.fn)
        return true;
    const double elapsed = a->ticktime - t.start;
    const bool done = !(elapsed >= 0 && elapsed < t.duration);
    const double progress = done ? 1.0 : elapsed / t.duration;
    jpatcheranimator_fn fn = t.fn;
    object *obj = t.obj;
    void *data = t.data;
    if (done) {
        t.fn = nullptr;
        // Its last task ends: stop listening before the final call, which
        // may free the object.
        if (!animates(a, obj))
            object_detach_byptr(a, obj);
    }
    fn(obj, data, done ? 1 : 0, progress);
    return done;
}

void tick(Animator *a) {
    a->ticktime = qor::timer_now();
    a->walking++;
    // Index by position: a step may add tasks, which grows the list.
    for (size_t i = 0; i < a->tasks->size(); i++)
        step(a, (*a->tasks)[i]);
    a->walking--;
    std::erase_if(*a->tasks, [](const Task &t) { return !t.fn; });
    if (!a->tasks->empty())
        clock_fdelay(a->clock, 33.0);
}

void *animator_new(object *owner) {
    auto *a = static_cast<Animator *>(object_alloc(g_class));
    if (!a)
        return nullptr;
    a->owner = owner;
    a->tasks = new (std::nothrow) std::vector<Task>();
    a->clock = clock_new(a, reinterpret_cast<clockfn>(tick));
    if (!a->tasks || !a->clock) {
        object_free(a);
        return nullptr;
    }
    clock_set_mainthread(a->clock, 1);
    return a;
}

// An animated object being freed takes its tasks with it, so that no tick
// reaches freed memory whether or not its own free cancelled them.
void *animator_notify(Animator *a, symbol *, symbol *msg, void *sender, void *) {
    if (msg == gensym("free") && a->tasks) {
        for (Task &t : *a->tasks)
            if (t.obj == sender)
                t.fn = nullptr;
        if (!a->walking)
            std::erase_if(*a->tasks, [](const Task &t) { return !t.fn; });
        if (a->tasks->empty())
            clock_unset(a->clock);
    }
    return nullptr;
}

void animator_free(Animator *a) {
    if (a->clock)
        object_free(a->clock);
    delete a->tasks;
    a->clock = nullptr;
    a->tasks = nullptr;
}

void make_class() {
    qorclass *c = class_new("jpatcheranimator", qor::as_method(animator_new),
                            qor::as_method(animator_free), sizeof(Animator), nullptr,
                            ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(animator_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

Animator *rec(object *x) { return reinterpret_cast<Animator *>(x); }

} // namespace

extern "C" {

object *jpatcheranimator_new(object *owner) {
    std::call_once(g_once, make_class);
    if (!g_class)
        return nullptr;
    return static_cast<object *>(animator_new(owner));
}

void jpatcheranimator_free(object *animator) {
    if (animator)
        object_free(animator);
}

object *jpatcheranimator_find(object *patcher) {
    void *found = nullptr;
    if (patcher)
        object_obex_lookup(patcher, key(), &found);
    return static_cast<object *>(found);
}

object *jpatcheranimator_get(object *patcher) {
    if (!patcher)
        return nullptr;
    if (object *a = jpatcheranimator_find(patcher))
        return a;
    object *a = jpatcheranimator_new(patcher);
    if (a)
        object_obex_store(patcher, key(), a);
    return a;
}

void jpatcheranimator_addtask(object *animator, object *obj, void *data, double duration) {
    if (!animator || !obj)
        return;
    Animator *a = rec(animator);
    auto fn = reinterpret_cast<jpatcheranimator_fn>(
        reinterpret_cast<void (*)()>(my_object_getmethod(obj, gensym("animate"))));
    if (!animates(a, obj) && object_attach_byptr_register(a, obj, gensym("nobox")) != QERR_NONE)
        return; // unheard, its end could not cancel the task
    a->tasks->push_back({qor::timer_now(), fn, obj, data, duration});
    if (a->tasks->size() == 1)
        clock_fdelay(a->clock, 0);
}

void jpatcheranimator_canceltasks(object *animator, object *obj) {
    if (!animator)
        return;
    Animator *a = rec(animator);
    bool had = false;
    for (Task &t : *a->tasks)
        if (t.obj == obj && t.fn) {
            t.fn = nullptr;
            had = true;
        }
    if (!a->walking)
        std::erase_if(*a->tasks, [](const Task &t) { return !t.fn; });
    if (had)
        object_detach_byptr(a, obj);
    if (a->tasks->empty())
        clock_unset(a->clock);
}

qlong jpatcheranimator_isticking(object *animator) {
    return animator ? clock_isset_nolock(rec(animator)->clock) : 0;
}

qlong jpatcheranimator_taskcount(object *animator) {
    return animator ? static_cast<qlong>(rec(animator)->tasks->size()) : 0;
}

} // extern "C"
