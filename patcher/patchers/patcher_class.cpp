/*
** patcher/patchers/patcher_class.cpp
** The "jpatcher" class: made once, after the patcher symbol table, with
** the methods the object system asks of every patcher, and the record
** check every patcher function starts with.
*/
#include "patcher/patchers/patcher_object.h"

#include "core/classes/class_record.h"
#include "patcher/attributes/patcher_attributes.h"
#include "patcher/document/patcher_bangs.h"
#include "patcher/document/patcher_document.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/notify/patcher_snapshotpayload.h"
#include "patcher/patchers/class_factory.h"
#include "patcher/patchers/filewatcher_client.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/patcher_entries.h"

#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>
#include <vector>

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

void *patcher_getparent(object *p, object **result) {
    object *parent = jpatcher_getparentpatcher(p);
    if (result)
        *result = parent;
    return parent;
}

// The box that shows this patcher's view inside another; none yet.
void *patcher_getvnewobj(object *, object **result) {
    if (result)
        *result = nullptr;
    return nullptr;
}

struct UniqueWalk {
    qlong (*fn)(object *patcher, void *arg);
    void *arg;
    hashtab *visited;
    qlong *stop;
};

void *visit_unique(object *patcher, void *data) {
    auto *w = static_cast<UniqueWalk *>(data);
    if (*w->stop)
        return patcher;
    void *seen = nullptr;
    if (w->visited && hashtab_lookup(w->visited, patcher, &seen) == QERR_NONE)
        return nullptr;
    if (w->visited)
        hashtab_storeflags(w->visited, patcher, patcher, HASHTAB_REFERENCE);
    if (w->fn && w->fn(patcher, w->arg)) {
        *w->stop = 1;
        return patcher;
    }
    return nullptr;
}

// Each patcher once, by the walk's visited table; fn answering nonzero
// stops the walk.
void *patcher_traverseunique(object *p, method fn, void *arg, hashtab *visited, qlong *stop) {
    qlong ignored = 0;
    UniqueWalk w = {reinterpret_cast<qlong (*)(object *, void *)>(reinterpret_cast<void (*)()>(fn)),
                    arg, visited, stop ? stop : &ignored};
    void *result = nullptr;
    jpatcher_traverse_flags(p, visit_unique, &w, &result, 0);
    return nullptr;
}

void make_class() {
    jpatcher_syms_init();
    qorclass *c = class_new("jpatcher", qor::as_method(jpatcher_new), qor::as_method(jpatcher_free),
                            sizeof(jpatcher), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    jpatcher_attributes_init(c);
    class_addmethod(c, qor::as_method(patcher_getparent), "getparent", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(patcher_getvnewobj), "getvnewobj", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(patcher_traverseunique), "traverseunique", ATOM_CANT, 0);
    jpatcher_lines_initclass(c);
    jpatcher_editing_initclass(c);
    jpatcher_bangs_initclass(c);
    jpatcher_vis_initclass(c);
    jpatcher_document_initclass(c);
    jpatcher_snapshot_initclass(c);
    class_addmethod(c, qor::as_method(jpatcher_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
    jpatcher_classfactory_initclass();
    filewatchermanager_initclass();
    filewatcherclient_initclass();
    if (qor::PatchersHooks &h = qor::patchers_hooks(); h.box_initclasses)
        h.box_initclasses();
}

} // namespace

namespace qor {

qorclass *patcher_class() { return g_class; }

jpatcher *patcher_record(object *p) {
    return g_class && object_isvalid(p) && object_class(p) == g_class
               ? reinterpret_cast<jpatcher *>(p)
               : nullptr;
}

} // namespace qor

extern "C" {

void jpatcher_initclass(void) { std::call_once(g_once, make_class); }

void jpatcher_api_init(void) { jpatcher_initclass(); }

} // extern "C"
