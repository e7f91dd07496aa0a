/*
** patcher/scripting/box_paths.cpp
** Box paths: a box named by the box ids of the boxes that hold it, from
** the top-level patcher down, joined by "::" with ".N" for an instance of
** an indexed object. Saved parameter and window data keep them as keys,
** so they must survive renaming where scripting names would not. The box
** layer makes a box's path; here a patcher's path, and resolving paths.
*/
#include "patcher/scripting/patcher_scripting.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/object.h"
#include "qor/scripting.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <string>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Whether o has a method of the name: a lookup answers the always-false
// placeholder, never null, for one it lacks.
bool answers(object *o, const char *name) {
    method m = o ? object_getmethod(o, gensym(name)) : nullptr;
    return m && m != reinterpret_cast<method>(method_false);
}

symbol *box_id(object *box) {
    PatchersHooks &h = patchers_hooks();
    symbol *id = h.box_id ? h.box_id(box) : object_attr_getsym(box, sym("id"));
    return id && id->name[0] ? id : nullptr;
}


object *assoc_of(object *p) { return script_owner(p); }

// The owner's answer to "getindex" for the patcher; -1 without one.
qlong index_in(object *owner, object *p) {
    if (!answers(owner, "getindex"))
        return -1;
    return qlong(reinterpret_cast<intptr_t>(object_method(owner, sym("getindex"), p)));
}


} // namespace

namespace qor {

object *script_obex_box(object *o) {
    void *box = nullptr;
    if (o)
        object_obex_lookup(o, sym("#B"), &box);
    return static_cast<object *>(box);
}

object *script_owner_box(object *owner) {
    if (object *box = script_obex_box(owner))
        return box;
    object *outer = object_attr_get(owner, sym("owner"))
                        ? static_cast<object *>(object_attr_getobj(owner, sym("owner")))
                        : nullptr;
    return script_obex_box(outer);
}

// The box layer's box path; without that layer, the box's own id.
symbol *script_boxpath(object *box) {
    if (auto path = patchers_hooks().box_path)
        return box ? path(box) : sym("");
    symbol *id = box ? box_id(box) : nullptr;
    return id ? id : sym("");
}

} // namespace qor

extern "C" {

object *jpatcher_resolvebox_boxpath_symarray(object *p, symbol **c) {
    if (!patcher_record(p) || !c || !c[0])
        return nullptr;
    object *current = p;
    for (size_t i = 0; c[i + 1]; i++) {
        object *instance = nullptr;
        object *box = jpatcher_getboxfromid_ex(current, c[i], &instance);
        current = instance ? instance : jpatcher_subpatcherfrombox_withindex(box, 0);
        if (!current)
            return nullptr;
    }
    size_t last = 0;
    while (c[last + 1])
        last++;
    return jpatcher_getboxfromid_ex(current, c[last], nullptr);
}

object *jpatcher_resolvebox_boxpath(object *p, symbol *boxpath) {
    if (!patcher_record(p) || !boxpath || !boxpath->name[0])
        return nullptr;
    if (object *box = jpatcher_getboxfromid(p, boxpath))
        return box;
    symbol **c = nullptr;
    if (jpatcher_namepath_symarray_new(boxpath, &c) == 0)
        return nullptr;
    object *box = jpatcher_resolvebox_boxpath_symarray(p, c);
    sysmem_freeptr(c);
    return box;
}

object *jpatcher_resolveobj_boxpath(object *p, symbol *boxpath) {
    object *box = jpatcher_resolvebox_boxpath(p, boxpath);
    return box ? script_boxobject(box) : nullptr;
}

symbol *jpatcher_get_boxpath(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return sym("");
    if (object *box = jpatcher_get_box(p))
        return script_boxpath(box);
    object *owner = assoc_of(p);
    object *box = owner ? qor::script_owner_box(owner) : nullptr;
    if (!box)
        return sym("");
    symbol *path = script_boxpath(box);
    qlong index = index_in(owner, p);
    if (index < 0 || !path->name[0])
        return path;
    return sym((std::string(path->name) + "." + std::to_string(index)).c_str());
}

} // extern "C"
