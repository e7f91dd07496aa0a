/*
** parameters/hub/param_hub_api_stub.cpp
** STAND-IN, to be removed when the hub answers these messages itself:
** the hub's five query messages for the parameter query interface, in
** their least form over the holder's name table. They cover every
** registered record whose type is numeric and that is not stale, whatever
** its visibility; a name is found through the name table, not a walk.
** The list order is imitated by sorting on order, then on the name.
*/
#include "parameters/hub/param_api_info.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/obex.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The hub name is a function of the holder's address alone, and symbols
// live for the whole run: the last one made is kept for the next call.
symbol *hubname_of(object *hub) {
    thread_local object *last_holder = nullptr;
    thread_local symbol *last_name = nullptr;
    object *holder = qor::hub_record(hub)->patcher;
    if (holder != last_holder || !last_name) {
        last_name = param_object_patcher_to_hashtab_name(holder);
        last_holder = holder;
    }
    return last_name;
}

bool counted(object *o) {
    if (!param_object_is(o))
        return false;
    auto *x = reinterpret_cast<param_object *>(o);
    return param_type_is_numeric(x->type) && x->bogus == 0;
}

param_object *find(object *hub, symbol *name) {
    object *o = name ? param_names_lookup(hubname_of(hub), name) : nullptr;
    return counted(o) ? reinterpret_cast<param_object *>(o) : nullptr;
}

qlong collect(void *entry, void *data) {
    auto *o = static_cast<object *>(static_cast<hashtab_entry *>(entry)->e_value);
    auto *out = static_cast<std::vector<param_object *> *>(data);
    if (counted(o) &&
        std::find(out->begin(), out->end(), reinterpret_cast<param_object *>(o)) == out->end())
        out->push_back(reinterpret_cast<param_object *>(o));
    return 0;
}

std::vector<param_object *> listed(object *hub) {
    std::vector<param_object *> out;
    if (hashtab *table = param_names_table(hubname_of(hub)))
        hashtab_funall(table, collect, &out);
    std::stable_sort(out.begin(), out.end(), [](param_object *a, param_object *b) {
        if (a->order != b->order)
            return a->order < b->order;
        return std::strcmp(a->longname->name, b->longname->name) < 0;
    });
    return out;
}

void *api_getparamcount(object *hub) {
    return reinterpret_cast<void *>(static_cast<qlong>(listed(hub).size()));
}

void *api_getparamnames(object *hub) {
    std::vector<atom> names;
    for (param_object *x : listed(hub)) {
        atom a;
        atom_setsym(&a, x->longname);
        names.push_back(a);
    }
    return atomarray_new(static_cast<qlong>(names.size()), names.data());
}

void *api_verify_paramname(object *hub, symbol *name) {
    return reinterpret_cast<void *>(qlong{find(hub, name) ? 1 : 0});
}

void *api_box_fromparamname(object *hub, symbol *name) {
    param_object *x = find(hub, name);
    if (!x || !x->owner)
        return nullptr;
    void *box = nullptr;
    if (object_obex_lookup(x->owner, gensym("#B"), &box) == QERR_NONE && box)
        return box;
    return x->owner;
}

void *api_getinfo(object *hub, symbol *name, param_api_info *info) {
    param_object *x = find(hub, name);
    if (!x || !info)
        return reinterpret_cast<void *>(qlong{-1});
    info->obj = x->owner;
    info->longname = x->longname;
    info->shortname = x->shortname;
    info->type = x->type;
    info->min = param_object_parameter_do_mmin_get(x);
    info->max = param_object_parameter_do_mmax_get(x);
    return nullptr;
}

} // namespace

// Called once the hub class exists.
void param_hub_api_stub_init() {
    qorclass *c = class_findbyname(gensym("nobox"), gensym("param_hub"));
    if (!c)
        return;
    using qor::as_method;
    class_addmethod(c, as_method(api_getparamcount), "api_getparamcount", ATOM_CANT, 0);
    class_addmethod(c, as_method(api_getparamnames), "api_getparamnames", ATOM_CANT, 0);
    class_addmethod(c, as_method(api_verify_paramname), "api_verify_paramname", ATOM_CANT, 0);
    class_addmethod(c, as_method(api_box_fromparamname), "api_box_fromparamname", ATOM_CANT, 0);
    class_addmethod(c, as_method(api_getinfo), "api_getinfo", ATOM_CANT, 0);
}
