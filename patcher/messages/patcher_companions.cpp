/*
** patcher/messages/patcher_companions.cpp
** What a patcher makes beside its boxes when asked: a box group of its
** first view ("newboxgroup"), and the mixer engine's owner of its
** top-level patcher ("makemixerpatcherowner"), made later on the main
** thread by a task the patcher keeps and frees with it.
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"
#include "patcher/patcher_services.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

namespace {

void *newboxgroup_msg(object *p, symbol *, qlong argc, atom *argv) {
    object *view = jpatcher_get_firstview(p);
    symbol *make = gensym("creategroup_withboxes");
    if (view && argc > 0 && my_object_getmethod(view, make))
        return object_method(view, make, reinterpret_cast<void *>(argc), argv, nullptr, nullptr);
    return reinterpret_cast<void *>(qlong(-1));
}

// The task lives in the patcher's extension as an object of its own, so
// that the patcher frees it, and its queue element, with itself.
struct MixerTask {
    object ob;
    object *patcher;
    qelem *q;
};

qorclass *g_task_class = nullptr;

symbol *task_key() { return gensym("##mixerownertask##"); }

void mixer_task_run(MixerTask *x) {
    object *engine = static_cast<object *>(gensym("##mixerengineinstance##")->thing);
    object *top = jpatcher_get_toppatcher(x->patcher);
    void *owner = nullptr;
    if (!engine || !top || object_obex_lookup(top, gensym("##mixerpatcherowner##"), &owner) == 0 ||
        !class_findbyname(gensym("nobox"), gensym("mixerpatcherowner")))
        return;
    atom args[2];
    atom_setobj(args, engine);
    atom_setobj(args + 1, top);
    object_new_typed(gensym("nobox"), gensym("mixerpatcherowner"), 2, args);
}

void mixer_task_free(MixerTask *x) {
    if (x->q)
        qelem_free(x->q);
}

void *makemixerpatcherowner_msg(object *p) {
    void *found = nullptr;
    MixerTask *task = nullptr;
    if (object_obex_lookup(p, task_key(), &found) == 0 && found) {
        task = static_cast<MixerTask *>(found);
    } else if (g_task_class && (task = static_cast<MixerTask *>(object_alloc(g_task_class)))) {
        task->patcher = p;
        task->q = qelem_new(task, reinterpret_cast<qelemfn>(mixer_task_run));
        if (object_obex_store(p, task_key(), task) != 0) {
            object_free(task);
            task = nullptr;
        }
    }
    if (task && task->q)
        qelem_set(task->q);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_companions_initclass(qorclass *c) {
    if (!g_task_class) {
        g_task_class = class_new("jpatcher_mixertask", nullptr, qor::as_method(mixer_task_free),
                                 sizeof(MixerTask), nullptr, 0);
        class_register(gensym("nobox"), g_task_class);
    }
    class_addmethod(c, qor::as_method(newboxgroup_msg), "newboxgroup", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(makemixerpatcherowner_msg), "makemixerpatcherowner",
                    ATOM_CANT, 0);
}
