/*
** patcherview/patcherview_object.cpp
** A view in its least form: it joins its patcher's view list when made,
** leaves it when freed, and takes every notification its patcher sends.
*/
#include "patcherview/patcherview_object.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

// Until the view draws, a notice is only counted; the patcher's end
// leaves the view with no patcher to leave.
void *view_notice(patcherview *x, symbol *s, qlong argc, atom *argv) {
    x->v_notices++;
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("free"))
        x->v_patcher = nullptr;
    return nullptr;
}

void view_free(patcherview *x) {
    if (x->v_patcher)
        jpatcher_unlinkview(x->v_patcher, &x->v_ob);
}

void make_class() {
    qorclass *c = class_new("patcherview", nullptr, qor::as_method(view_free), sizeof(patcherview),
                            nullptr, 0);
    if (!c)
        return;
    for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
        class_addmethod(c, qor::as_method(view_notice), name, ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void patcherview_initclass(void) { std::call_once(g_once, make_class); }

object *patcherview_new(object *patcher) {
    patcherview_initclass();
    if (!g_class || !patcher)
        return nullptr;
    auto *x = static_cast<patcherview *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->v_patcher = patcher;
    jpatcher_linkview(patcher, &x->v_ob);
    return &x->v_ob;
}

} // extern "C"
