/*
** patcher/patchers/patcher_default.cpp
** A new untitled patcher: the default template's when one exists, else
** an empty one, named by the window layer.
*/
#include "patcher/patchers/patcher_default.h"

#include "patcher/clipboard/clipboard_hooks.h"
#include "patcher/document/patcher_bangs.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/prototypes/patcher_templates.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

extern "C" {

object *jpatcher_newdefault(void) {
    jpatcher_initclass();
    if (object *templated = templates_loaddefault(gensym("box")))
        return templated;
    auto *p = static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!p)
        return nullptr;
    auto next = qor::clipboard_hooks().nextuntitled;
    symbol *name = next ? next() : nullptr;
    object_attr_setsym(p, gensym("name"), name ? name : gensym("Untitled"));
    jpatcher_set_locked(p, 0);
    jpatcher_vis(p);
    jpatcher_loadbang(p);
    return p;
}

} // extern "C"
