/*
** boxes/groups/jboxgroup_dictionary.cpp
** Groups in a patcher dictionary: "boxgroups" holds one {"boxes": [ids]}
** per group in list order; older files hold the id arrays directly. Ids
** pass through the paste renaming table, so pasted groups find the boxes
** made from the same dictionary.
*/
#include "boxes/groups/jboxgroup.h"

#include "patcher/patchers/patcher_object.h"
#include "patcher/scripting/patcher_scripting.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// {"boxes": [ids]} for the group, or null for a group with no boxes.
dictionary *group_dictionary(const t_jboxgroup *g) {
    std::vector<atom> ids;
    for (qlong i = 0; i < qor::jboxgroup_count(g); i++)
        if (symbol *id = jbox_get_id(qor::jboxgroup_box(g, i))) {
            ids.emplace_back();
            atom_setsym(&ids.back(), id);
        }
    if (ids.empty())
        return nullptr;
    dictionary *d = dictionary_new();
    atomarray *array = d ? atomarray_new(qlong(ids.size()), ids.data()) : nullptr;
    if (!array) {
        if (d)
            object_free(d);
        return nullptr;
    }
    dictionary_appendatomarray(d, sym("boxes"), &array->a_ob);
    return d;
}

qerr write_groups(dictionary *d, const std::vector<const t_jboxgroup *> &groups) {
    std::vector<atom> entries;
    for (const t_jboxgroup *g : groups)
        if (dictionary *e = group_dictionary(g)) {
            entries.emplace_back();
            atom_setobj(&entries.back(), e);
        }
    if (entries.empty())
        return QERR_NONE;
    atomarray *array = atomarray_new(qlong(entries.size()), entries.data());
    if (!array) {
        for (atom &a : entries)
            object_free(atom_getobj(&a));
        return QERR_OUTOFMEM;
    }
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    return dictionary_appendatomarray(d, sym("boxgroups"), &array->a_ob);
}

// An id as the reader gives it: a symbol, or a string object inside an
// array nested in an array.
symbol *id_of(const atom *a) {
    if (atom_gettype(a) == ATOM_SYM)
        return atom_getsym(a);
    auto *o = atom_gettype(a) == ATOM_OBJ ? static_cast<object *>(atom_getobj(a)) : nullptr;
    if (o && object_classname(o) == sym("string"))
        if (const char *text = string_getptr(reinterpret_cast<stringobj *>(o)))
            return gensym(text);
    return nullptr;
}

// The ids of one element: an array of ids, or a dictionary holding them
// under "boxes".
std::vector<symbol *> element_ids(const atom *element) {
    std::vector<symbol *> out;
    object *o = atom_gettype(element) == ATOM_OBJ ? static_cast<object *>(atom_getobj(element))
                                                : nullptr;
    if (!o)
        return out;
    if (object_classname(o) == sym("dictionary")) {
        object *inner = nullptr;
        if (dictionary_getatomarray(reinterpret_cast<dictionary *>(o), sym("boxes"), &inner) !=
                QERR_NONE ||
            !inner)
            return out;
        o = inner;
    }
    if (object_classname(o) != sym("atomarray"))
        return out;
    qlong n = 0;
    atom *ids = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(o), &n, &ids);
    for (qlong i = 0; i < n; i++)
        if (symbol *id = id_of(ids + i))
            out.push_back(id);
    return out;
}

} // namespace

extern "C" {

qerr jboxgroup_appendtodictionary(object *patcher, dictionary *d) {
    if (!patcher || !d)
        return QERR_GENERIC;
    std::vector<const t_jboxgroup *> groups;
    for (qlong i = 0; i < qor::jboxgroup_patchercount(patcher); i++)
        groups.push_back(qor::jboxgroup_nth(patcher, i));
    return write_groups(d, groups);
}

qerr patcherview_appendgroupstodictionary(object *view, dictionary *d, qlong count,
                                          atom *boxes) {
    if (!view || !d)
        return QERR_GENERIC;
    return qor::jboxgroup_appendcopytodictionary(patcherview_get_patcher(view), d, count, boxes);
}

void jboxgroup_restorefromdictionary(object *patcher, dictionary *d) {
    object *array = nullptr;
    if (!patcher || !d || dictionary_getatomarray(d, sym("boxgroups"), &array) != QERR_NONE ||
        !array)
        return;
    qlong n = 0;
    atom *elements = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &n, &elements);
    object *view = jpatcher_get_firstview(patcher);
    for (qlong i = 0; i < n; i++) {
        std::vector<atom> found;
        for (symbol *id : element_ids(elements + i)) {
            symbol *renamed = jpatcher_getnamechange(patcher, id);
            if (object *box = jpatcher_getboxfromid(patcher, renamed ? renamed : id)) {
                found.emplace_back();
                atom_setobj(&found.back(), box);
            }
        }
        if (!found.empty())
            jboxgroup_newforpatcherview(view, patcher, qlong(found.size()), found.data());
    }
}

} // extern "C"

namespace qor {

// A copy writes only the groups whose boxes it holds every one of, so a
// paste never makes a group of boxes that were not copied together.
qerr jboxgroup_appendcopytodictionary(object *patcher, dictionary *d, qlong count, atom *boxes) {
    if (!patcher || !d)
        return QERR_GENERIC;
    std::vector<object *> copied;
    for (qlong i = 0; boxes && i < count; i++)
        copied.push_back(static_cast<object *>(atom_getobj(boxes + i)));
    auto held = [&](object *b) { return std::find(copied.begin(), copied.end(), b) != copied.end(); };
    std::vector<const t_jboxgroup *> groups;
    for (qlong i = 0; i < jboxgroup_patchercount(patcher); i++) {
        const t_jboxgroup *g = jboxgroup_nth(patcher, i);
        bool whole = jboxgroup_count(g) > 0;
        for (qlong k = 0; k < jboxgroup_count(g) && whole; k++)
            whole = held(jboxgroup_box(g, k));
        if (whole)
            groups.push_back(g);
    }
    return write_groups(d, groups);
}

} // namespace qor
