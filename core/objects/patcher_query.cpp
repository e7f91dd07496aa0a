/*
** core/objects/patcher_query.cpp
** Questions about patcher-like objects, subpatchers, a walk over every
** patcher of every document window, and patchers made from a window
** rectangle of the older text format.
*/
#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"
#include "qor/atom.h"
#include "qor/hashtab.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// The state of one walk, kept on patcher_eachdo's stack. Its address travels through the window
// class's "iterate" to patcher_doeachdo, and traverse hands its fields to each patcher, so one
// visited table and one stop flag serve every window.
struct EachContext {
    patcher_eachfn fn;
    void *arg;
    hashtab *visited;
    // Passed by address to "traverseunique"; once it is nonzero, the remaining subpatchers and
    // windows are skipped.
    qlong stop;
};

bool class_is(void *x, const char *name) { return x && object_classname(x) == gensym(name); }

using GimmebackFn = void *(*)(void *, symbol *, qlong, atom *, atom *);
using IndexFn = void *(*)(void *, qlong, void *);

// Answers whatever the method puts in its out argument.
object *ask(void *x, const char *selector) {
    // Starts null, so a method that writes nothing reads as a null answer.
    object *result = nullptr;
    object_method(x, gensym(selector), &result);
    return result;
}

// Count and pointer start empty, so the getter is offered no storage of the caller's. The patcher
// is read out of the atoms before they are freed, and the free is reached when the getter fails
// too.
object *own_patcher(object *window) {
    qlong argc = 0;
    atom *argv = nullptr;
    object *patcher = nullptr;
    if (object_attr_getvalueof(window, gensym("patcher"), &argc, &argv) == QERR_NONE && argc > 0)
        patcher = static_cast<object *>(atom_getobj(argv));
    sysmem_freeptr(argv);
    return patcher;
}

void traverse(object *patcher, EachContext *c) {
    object_method(patcher, gensym("traverseunique"), reinterpret_cast<void *>(c->fn), c->arg,
                  c->visited, &c->stop);
}

} // namespace

extern "C" {

qlong ispatcher(void *x) { return class_is(x, "jpatcher") ? 1 : 0; }

qlong isnewex(void *x) { return class_is(x, "newobj") ? 1 : 0; }

qlong isbpatcher(void *x) { return class_is(x, "bpatcher") ? 1 : 0; }

// Answers -1, not 1, for yes, so test the result against zero. Anything but a "newobj" box answers
// 0.
qlong newex_knows(void *box, symbol *selector) {
    if (!isnewex(box) || !selector)
        return 0;
    atom arg, answer = {};
    atom_setsym(&arg, selector);
    if (object_method_typed(box, gensym("understands"), 1, &arg, &answer) != QERR_NONE)
        return 0;
    return atom_getlong(&answer) ? -1 : 0;
}

// The index is a cursor: each call that finds a method moves it on by one, even when the result is
// null. Start at 0 and call until null comes back.
void *object_subpatcher(void *x, qlong *index, void *arg) {
    if (!x || !index)
        return nullptr;
    messlist *m = getml(static_cast<object *>(x), gensym("subpatcher"));
    if (!m || !m->m_fun)
        return nullptr;
    void *result;
    // This kind of method takes the index as an atom and answers through another atom; arg does
    // not reach it.
    if (m->m_type[0] == ATOM_GIMMEBACK) {
        atom which, answer = {};
        atom_setlong(&which, *index);
        qor::as_fn<GimmebackFn>(m->m_fun)(x, m->m_sym, 1, &which, &answer);
        result = atom_getobj(&answer);
    } else {
        result = qor::as_fn<IndexFn>(m->m_fun)(x, *index, arg);
    }
    (*index)++;
    return result;
}

qlong patcher_eachdo(patcher_eachfn fn, void *arg) {
    qorclass *windows = class_getifloaded(gensym("nobox"), gensym("jwind"));
    method iterate = windows ? class_method(windows, gensym("iterate")) : nullptr;
    // Both a null pointer and method_false mean there is no method to call.
    if (!iterate || iterate == method_false)
        return 0;
    EachContext context = {fn, arg, hashtab_new(0), 0};
    // The method is called without an object: its first argument is the callback and its second
    // the context, which is valid only until this function returns.
    qor::as_fn<void *(*)(method, void *)>(iterate)(qor::as_method(patcher_doeachdo), &context);
    if (context.visited)
        object_free(context.visited);
    return 0;
}

qlong patcher_doeachdo(object *window, void *p) {
    auto *c = static_cast<EachContext *>(p);
    if (!window || !c || c->stop)
        return 0;
    object *own = own_patcher(window);
    // The window's own patcher is walked from here only when it names neither a containing box nor
    // a parent.
    if (own && !ask(own, "getvnewobj") && !ask(own, "getparent"))
        traverse(own, c);
    qlong index = 0;
    while (!c->stop) {
        auto *sub = static_cast<object *>(object_subpatcher(window, &index, nullptr));
        if (!sub)
            break;
        traverse(sub, c);
    }
    return 0;
}

object *vpatcher_new(qlong left, qlong top, qlong right, qlong bottom) {
    symbol *po = gensym("#PO");
    // A patcher already bound to "#PO" is handed out instead of a new one, and unbound so that it
    // is taken only once; the rectangle is then ignored.
    if (object *bound = po->thing) {
        po->thing = nullptr;
        return bound;
    }
    atom rect[6];
    atom_setfloat(&rect[0], static_cast<float>(left));
    atom_setfloat(&rect[1], static_cast<float>(top));
    // Corners become a size: left 100, top 50, right 500, bottom 350 gives 100, 50, 400, 300.
    atom_setfloat(&rect[2], static_cast<float>(right - left));
    atom_setfloat(&rect[3], static_cast<float>(bottom - top));
    atom_setlong(&rect[4], 1);
    atom_setlong(&rect[5], 0);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, rect));
}

} // extern "C"
