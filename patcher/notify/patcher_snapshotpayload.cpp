/*
** patcher/notify/patcher_snapshotpayload.cpp
** The patcher's part in snapshots: its hub's values as the payload, and
** applying a payload, after which boxes hear that a snapshot was restored
** and the patcher counts as matching its snapshot again.
*/
#include "patcher/notify/patcher_snapshotpayload.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/scripting.h"
#include "qor/symbol.h"

#include <vector>

namespace {

object *hub_of(object *p) {
    auto hub = qor::patchers_hooks().parameter_hub;
    return hub && qor::patcher_record(p) ? hub(p, 0) : nullptr;
}

void call_if_understood(object *x, symbol *s) {
    if (x && object_getmethod(x, s))
        object_method(x, s);
}

void mark_valid(object *p, symbol *, short, atom *) {
    if (object_attr_get(p, gensym("snapshotvalid")))
        object_attr_setlong(p, gensym("snapshotvalid"), 1);
}

object *resolve_boxpath(object *p, symbol *path) { return jpatcher_resolveobj_boxpath(p, path); }

void apply_children(object *p, dictionary *children) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(children, &count, &keys) != 0)
        return;
    for (qlong i = 0; i < count; i++) {
        object *entry = nullptr;
        symbol *path = nullptr;
        if (dictionary_getdictionary(children, keys[i], &entry) != 0 || !entry ||
            dictionary_getsym(reinterpret_cast<dictionary *>(entry), gensym("boxpath"), &path) != 0)
            continue;
        if (object *box = resolve_boxpath(p, path)) {
            object *x =
                qor::patchers_hooks().box_object ? qor::patchers_hooks().box_object(box) : box;
            if (x && object_getmethod(x, gensym("applysnapshot")))
                object_method(x, gensym("applysnapshot"), entry);
        }
    }
    dictionary_freekeys(children, count, keys);
}

} // namespace

extern "C" {

void *jpatcher_cansnapshot(object *p) {
    object *hub = hub_of(p);
    return hub && object_getmethod(hub, gensym("hasparameters"))
               ? object_method(hub, gensym("hasparameters"))
               : nullptr;
}

symbol *jpatcher_snapshotname(object *p) {
    jpatcher *x = qor::patcher_record(p);
    return x ? x->name : nullptr;
}

qerr jpatcher_createsnapshotpayload(object *p, symbol **kind, symbol **type, symbol **name,
                                    dictionary **payload) {
    object *hub = hub_of(p);
    if (payload)
        *payload = nullptr;
    if (!hub)
        return 0;
    if (kind)
        *kind = gensym("patcher");
    if (type)
        *type = gensym("Undefined");
    if (name)
        *name = jpatcher_snapshotname(p);
    dictionary *values = dictionary_new();
    dictionary *made = dictionary_new();
    if (!values || !made) {
        if (values)
            object_free(values);
        if (made)
            object_free(made);
        return -1;
    }
    object_method(hub, gensym("getvaluedictionary"), values);
    qerr err = dictionary_appenddictionary(made, gensym("valuedictionary"), &values->d_ob);
    if (payload)
        *payload = made;
    else
        object_free(made);
    return err;
}

qerr jpatcher_applysnapshotpayload(object *p, dictionary *payload) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return -1;
    if (payload) {
        object *hub = hub_of(p), *values = nullptr;
        if (hub && dictionary_getdictionary(payload, gensym("valuedictionary"), &values) == 0 &&
            values)
            object_method(hub, gensym("setvaluedictionary"), values);
        object *children = nullptr;
        if (dictionary_getdictionary(payload, gensym("childsnapshots"), &children) == 0 && children)
            apply_children(p, reinterpret_cast<dictionary *>(children));
    }
    object_notify(p, gensym("aftersnapshotrestore"), nullptr);
    std::vector<object *> boxes = qor::patcher_boxes(x);
    symbol *after = gensym("aftersnapshotrestore");
    for (object *box : boxes) {
        object *held =
            qor::patchers_hooks().box_object ? qor::patchers_hooks().box_object(box) : box;
        if (held != box && held && object_getmethod(held, after))
            call_if_understood(held, after);
        else
            call_if_understood(box, after);
    }
    defer_low(p, reinterpret_cast<deferfn>(mark_valid), nullptr, 0, nullptr);
    return 0;
}

void jpatcher_getsearchdata(object *p, void *, symbol **name, symbol **kind) {
    if (name)
        *name = jpatcher_snapshotname(p);
    if (kind)
        *kind = gensym("patcher");
}

// The patcher's own snapshot list, or null.
void *jpatcher_getsnapshotlist(object *p) { return jpatcher_get_snapshotlist(p); }

void jpatcher_snapshot_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(jpatcher_cansnapshot), "cansnapshot", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_snapshotname), "snapshotname", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_createsnapshotpayload), "createsnapshotpayload",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_applysnapshotpayload), "applysnapshotpayload", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(jpatcher_getsearchdata), "getsearchdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_getsnapshotlist), "getsnapshotlist", ATOM_CANT, 0);
}

} // extern "C"
