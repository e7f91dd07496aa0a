/*
** parameters/hub/patcher_parameters.cpp
** A patcher's parameter hub and snapshot list. The hub is kept in the
** extension of the patcher that holds it (the top-level patcher, or the
** outermost patcher of a device) and made when asked to, together with
** the holder's name tables. A top-level patcher's snapshot list is made
** with it, accepting snapshots of its parameters and lists of those.
*/
#include "parameters/hub/patcher_parameters.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/record/param_symbols.h"

#include "patcher/patchers/patcher_object.h"

#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/snapshot.h"
#include "qor/registry.h"
#include "qor/symbol.h"

extern "C" {

object *parameter_get_hub_for_patcher(object *patcher, qlong make) {
    object *holder = patcher ? jpatcher_get_hubholder(patcher) : nullptr;
    if (!holder)
        return nullptr;
    symbol *key = param_syms()._parameter_hub;
    void *hub = nullptr;
    if (object_obex_lookup(holder, key, &hub) == QERR_NONE && hub)
        return static_cast<object *>(hub);
    if (!make)
        return nullptr;
    if (param_names_create(holder) != QERR_NONE)
        cpost("parameter tables of %p could not be made\n", static_cast<void *>(holder));
    object *made = param_hub_new(holder);
    if (made && object_obex_store(holder, key, made) != QERR_NONE) {
        object_free(made);
        return nullptr;
    }
    if (made)
        object_attach_byptr_register(holder, made, gensym("nobox"));
    return made;
}

object *patcher_snapshotlist_setup(object *patcher, struct _dictionary *document) {
    // A patcher's snapshots are of its parameters, or lists of those.
    symbol *types[] = {gensym("patcher"), gensym("list")};
    return snapshotlist_setup(patcher, gensym("snapshotlist"), object_classname(patcher), 2, types,
                              document, 0);
}

} // extern "C"
