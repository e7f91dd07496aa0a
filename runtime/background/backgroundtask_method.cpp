/*
** runtime/background/backgroundtask_method.cpp
** Method requests: a message with copied atoms sent to a target on a
** background thread, then a completion message, then the copies freed.
*/
#include "runtime/background/backgroundtask_internal.h"

#include "qor/message.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {

namespace {

// False when memory runs out.
bool copy_atoms(qlong argc, const atom *argv, qlong *count, atom **copy) {
    *count = 0;
    *copy = nullptr;
    if (argc <= 0 || !argv)
        return true;
    *copy = static_cast<atom *>(sysmem_newptr(argc * static_cast<qlong>(sizeof(atom))));
    if (!*copy)
        return false;
    std::memcpy(*copy, argv, static_cast<size_t>(argc) * sizeof(atom));
    *count = argc;
    return true;
}

void send_message(void *call, void *, backgroundtask *) {
    auto *c = static_cast<BackgroundMethodCall *>(call);
    if (c->target && c->selector)
        object_method_typed(c->target, c->selector, c->argc, c->argv, nullptr);
}

void send_completion(void *call, void *, backgroundtask *) {
    auto *c = static_cast<BackgroundMethodCall *>(call);
    if (c->completiontarget && c->completionselector)
        object_method_typed(c->completiontarget, c->completionselector, c->completionargc,
                            c->completionargv, nullptr);
    // The copies are freed with the request, once it has left the running
    // list, where a purge may still be reading its targets.
}

} // namespace

void background_method_free(BackgroundMethodCall *call) {
    if (!call)
        return;
    if (call->argv)
        sysmem_freeptr(call->argv);
    if (call->completionargv)
        sysmem_freeptr(call->completionargv);
    sysmem_freeptr(call);
}

} // namespace qor

extern "C" {

qerr backgroundtask_execute_method(void *target, symbol *selector, qlong argc, atom *argv,
                                   void *completiontarget, symbol *completionselector,
                                   qlong completionargc, atom *completionargv,
                                   backgroundtask **request, void *extra) {
    if (request)
        *request = nullptr;
    auto *c = static_cast<qor::BackgroundMethodCall *>(
        sysmem_newptrclear(sizeof(qor::BackgroundMethodCall)));
    if (!c)
        return -1;
    c->target = target;
    c->selector = selector;
    c->completiontarget = completiontarget;
    c->completionselector = completionselector;
    if (!qor::copy_atoms(argc, argv, &c->argc, &c->argv) ||
        !qor::copy_atoms(completionargc, completionargv, &c->completionargc,
                         &c->completionargv)) {
        qor::background_method_free(c);
        return -1;
    }
    const qerr err = qor::background_queue(c, nullptr, qor::send_message, qor::send_completion,
                                           request, extra, c);
    if (err)
        qor::background_method_free(c);
    return err;
}

} // extern "C"
