/*
** patcher/patchers/patcher_latency.cpp
** The latency a device document's patcher declares to its host. The
** device loader marks such a patcher as its own attribute definer; asked
** to define its attributes, that patcher alone takes the instance
** attribute "latency", which always reads 0 and is saved as 0.
*/
#include "patcher/patchers/patcher_object.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Present, even with no object: the loader's mark of a device document.
bool defines_own(object *p) {
    void *definer = nullptr;
    return object_obex_lookup(p, gensym("##attributedefiner##"), &definer) == QERR_NONE &&
           (!definer || definer == p);
}

void *defineattributes_msg(object *self, object *p, dictionary *) {
    if (!qor::patcher_record(p) || p != self || !defines_own(p) ||
        object_attr_get(p, gensym("latency")))
        return nullptr;
    symbol *latency = gensym("latency");
    object *attr = attribute_new(latency, gensym("long"), 0, qor::as_method(jpatcher_latency_get),
                                 qor::as_method(jpatcher_latency_set));
    if (!attr || object_addattr(p, attr) != QERR_NONE) {
        if (attr)
            object_free(attr);
        return nullptr;
    }
    object_attr_addattr_parse(p, latency, gensym("category"), gensym("symbol"), 0,
                              "\"Qor for Rira\"");
    object_attr_addattr_parse(p, latency, gensym("label"), gensym("symbol"), 0,
                              "\"Defined Latency (ms)\"");
    object_attr_addattr_parse(p, latency, gensym("invisible"), gensym("long"), 0, "1");
    return nullptr;
}

void *saveattributes_msg(object *, object *, dictionary *d) {
    if (d)
        dictionary_appendlong(d, gensym("latency"), 0);
    return nullptr;
}

} // namespace

extern "C" {

qerr jpatcher_latency_get(object *, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    atom_setlong(*argv, 0);
    return QERR_NONE;
}

qerr jpatcher_latency_set(object *, object *, qlong, atom *) { return QERR_NONE; }

void jpatcher_latency_initclass(qorclass *c) {
    class_addmethod(c, qor::as_method(defineattributes_msg), "defineattributes", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(saveattributes_msg), "saveattributes", ATOM_CANT, 0);
}

} // extern "C"
