/*
** patcher/tabs/box_progress.cpp
** A box's progress display, forwarded to a view of its patcher, and the
** two kinds of patcher whose windows show toolbars of their own: those
** owned by a code-generating object and those owned by a patch exporter.
*/
#include "patcher/tabs/patcher_tabs.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

namespace {

qlong owned_by(object *p, const char *classname) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->p_owner && object_classname(x->p_owner) == gensym(classname) ? 1 : 0;
}

} // namespace

extern "C" {

void jpatcher_dostartprogress_forbox(object *view, jpatcher_boxprogress *progress) {
    if (view && progress)
        object_method(view, gensym("startprogress"), progress->box, progress->value);
}

void jpatcher_dostopprogress_forbox(object *view, object *box) {
    if (view)
        object_method(view, gensym("stopprogress"), box);
}

qlong jpatcher_is_yez_patcher(object *p) { return owned_by(p, "yez.patcher"); }

qlong jpatcher_is_welk_patcher(object *p) { return owned_by(p, "welkpatcher"); }

} // extern "C"
