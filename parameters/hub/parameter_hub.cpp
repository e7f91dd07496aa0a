/*
** parameters/hub/parameter_hub.cpp
** The parameter hub in its least form: parameters found through the
** holder's name table, the banks, and the document's "parameters"
** section, kept as it was read and written back with the banks as they
** are now, so a document loses nothing of what this form does not yet
** understand.
*/
#include "parameters/hub/parameter_hub.h"
#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include "patcher/naming/patcher_naming.h"

namespace {

qorclass *g_hub_class = nullptr;

param_hub *checked(object *hub) {
    return hub && g_hub_class && object_classname(hub) == g_hub_class->c_sym
               ? qor::hub_record(hub)
               : nullptr;
}

// The holder goes with its hub: its tables go too, and with them the
// stale records nobody else will free.
void hub_free(param_hub *x) {
    param_names_drop(param_object_patcher_to_hashtab_name(x->patcher));
    delete x->banks;
    if (x->saved)
        object_free(x->saved);
}

// The saved section without its banks, then the banks as they are now.
void *hub_appendtodictionary(param_hub *x, dictionary *patcher) {
    if (!patcher || (!x->saved && x->banks->empty()))
        return nullptr;
    dictionary *out = x->saved ? dictionary_clone(x->saved) : dictionary_new();
    if (!out)
        return nullptr;
    dictionary_deleteentry(out, gensym("parameterbanks"));
    if (!x->banks->empty())
        if (dictionary *banks = param_banks_todictionary(&x->ob))
            dictionary_appenddictionary(out, gensym("parameterbanks"), &banks->d_ob);
    dictionary_appenddictionary(patcher, gensym("parameters"), &out->d_ob);
    return nullptr;
}

void *hub_restorefromdictionary(param_hub *x, dictionary *parameters) {
    if (!parameters)
        return nullptr;
    if (x->saved)
        object_free(x->saved);
    x->saved = dictionary_clone(parameters);
    object *banks = nullptr;
    if (dictionary_getdictionary(parameters, gensym("parameterbanks"), &banks) == QERR_NONE &&
        banks)
        param_banks_fromdictionary(&x->ob, reinterpret_cast<dictionary *>(banks));
    return nullptr;
}

qlong count_live(void *entry, void *data) {
    auto *record = static_cast<object *>(static_cast<hashtab_entry *>(entry)->e_value);
    if (param_object_is(record) && !reinterpret_cast<param_object *>(record)->bogus)
        ++*static_cast<qlong *>(data);
    return 0;
}

void *hub_hasparameters(param_hub *x) {
    qlong count = 0;
    if (hashtab *table = param_names_table(param_object_patcher_to_hashtab_name(x->patcher)))
        hashtab_funall(table, count_live, &count);
    return reinterpret_cast<void *>(qlong{count > 0});
}

void *hub_getscheduler(param_hub *x) { return scheduler_fromobject(x->patcher); }

// Gathering, the indexed tables and the kept values come with the hub's
// full form: until then nothing is gathered, there is no data to move to
// a new record, and no box has kept values.
void *hub_has_gathered(param_hub *) { return nullptr; }
void *hub_substitute_curdata(param_hub *, object *, object *) { return nullptr; }
void *hub_getcachedvalsforboxpath(param_hub *, symbol *, dictionary **) { return nullptr; }

// Parameter values come with the parameter layer; until then a snapshot
// of the hub holds none and applying one changes nothing.
void *hub_getvaluedictionary(param_hub *, dictionary *) { return nullptr; }
void *hub_setvaluedictionary(param_hub *, dictionary *) { return nullptr; }
void *hub_backtodefault(param_hub *, symbol *) { return nullptr; }

qlong bogusify_one(void *, object *o) {
    // A registered record leaves the object's extension as it goes stale;
    // one never registered stays there, to go with the object.
    if (param_object *record = param_object_from_owner(o))
        param_object_bogusify(record, o);
    return 0;
}

// A patcher about to be freed leaves its parameters stale, so that its
// objects' end does not take the records the hub still names.
void *hub_bogusify(param_hub *, object *patcher) {
    if (patcher)
        jpatcher_iterate(patcher, bogusify_one, nullptr, 11, nullptr);
    return nullptr;
}

} // namespace

extern "C" {

void param_hub_initclass(void) {
    if (g_hub_class)
        return;
    using qor::as_method;
    qorclass *c = class_new("param_hub", nullptr, as_method(hub_free), sizeof(param_hub),
                            nullptr, 0);
    class_addmethod(c, as_method(hub_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_restorefromdictionary), "restorefromdictionary", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(hub_hasparameters), "hasparameters", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_getvaluedictionary), "getvaluedictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_setvaluedictionary), "setvaluedictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_backtodefault), "backtodefault", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_bogusify), "bogusify", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_getscheduler), "getscheduler", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_has_gathered), "has_gathered", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_substitute_curdata), "substitute_curdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_getcachedvalsforboxpath), "getcachedvalsforboxpath",
                    ATOM_CANT, 0);
    param_banks_addmethods(c);
    class_register(gensym("nobox"), c);
    g_hub_class = c;
}

object *param_hub_new(object *patcher) {
    if (!g_hub_class || !patcher)
        return nullptr;
    auto *x = static_cast<param_hub *>(object_alloc(g_hub_class));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->banks = new std::vector<param_bank>();
    x->saved = nullptr;
    return &x->ob;
}

// The record a name or an object stands for: a record, an owner holding
// one, or the box of such an owner.
static param_object *record_of(object *o) {
    if (!o)
        return nullptr;
    if (param_object_is(o))
        return reinterpret_cast<param_object *>(o);
    if (param_object *x = param_object_from_owner(o))
        return x;
    object *held = object_classname(o) == gensym("jpatcher") ? nullptr : jbox_get_object(o);
    return held ? param_object_from_owner(held) : nullptr;
}

symbol *param_hub_getnameofparameter(object *hub, object *parameter) {
    param_hub *x = checked(hub);
    param_object *record = x ? record_of(parameter) : nullptr;
    if (!record || record->bogus)
        return nullptr;
    return param_names_nameof(param_object_patcher_to_hashtab_name(x->patcher), &record->ob);
}

object *param_hub_getnamedparameter(object *hub, symbol *name) {
    param_hub *x = checked(hub);
    if (!x || !name)
        return nullptr;
    object *record = param_names_lookup(param_object_patcher_to_hashtab_name(x->patcher), name);
    if (!param_object_is(record) || reinterpret_cast<param_object *>(record)->bogus)
        return nullptr;
    return record;
}

object *object_parameter_get_param_object(object *patcher, symbol *name) {
    return param_hub_getnamedparameter(parameter_get_hub_for_patcher(patcher, 0), name);
}

} // extern "C"
