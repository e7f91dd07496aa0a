/*
** parameters/hub/parameter_hub.cpp
** The parameter hub in its least form: parameters by name, the banks, and
** the document's "parameters" section, kept as it was read and written
** back with the banks as they are now, so a document loses nothing of
** what this form does not yet understand.
*/
#include "parameters/hub/parameter_hub.h"
#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/hub/patcher_parameters.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

qorclass *g_hub_class = nullptr;

param_hub *checked(object *hub) {
    return hub && g_hub_class && object_classname(hub) == g_hub_class->c_sym
               ? qor::hub_record(hub)
               : nullptr;
}

void hub_free(param_hub *x) {
    delete x->params;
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

void *hub_hasparameters(param_hub *x) {
    return reinterpret_cast<void *>(qlong{!x->params->empty()});
}

// Parameter values come with the parameter layer; until then a snapshot
// of the hub holds none and applying one changes nothing.
void *hub_getvaluedictionary(param_hub *, dictionary *) { return nullptr; }
void *hub_setvaluedictionary(param_hub *, dictionary *) { return nullptr; }
void *hub_backtodefault(param_hub *, symbol *) { return nullptr; }

// A patcher about to be freed takes its parameters with it.
void *hub_bogusify(param_hub *x, object *patcher) {
    auto &p = *x->params;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const auto &e) {
                               object *owner = nullptr;
                               object_obex_lookup(e.second, gensym("#P"),
                                                  reinterpret_cast<void **>(&owner));
                               return owner == patcher;
                           }),
            p.end());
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
    x->params = new std::vector<std::pair<symbol *, object *>>();
    x->banks = new std::vector<param_bank>();
    x->saved = nullptr;
    return &x->ob;
}

qerr param_hub_addparameter(object *hub, symbol *name, object *parameter) {
    param_hub *x = checked(hub);
    if (!x || !name || !name->name[0] || !parameter)
        return QERR_BADARG;
    for (auto &e : *x->params)
        if (e.first == name) {
            e.second = parameter;
            return QERR_NONE;
        }
    x->params->emplace_back(name, parameter);
    return QERR_NONE;
}

qerr param_hub_removeparameter(object *hub, symbol *name) {
    param_hub *x = checked(hub);
    if (!x)
        return QERR_BADARG;
    auto &p = *x->params;
    auto it = std::find_if(p.begin(), p.end(), [&](const auto &e) { return e.first == name; });
    if (it == p.end())
        return QERR_GENERIC;
    p.erase(it);
    return QERR_NONE;
}

symbol *param_hub_getnameofparameter(object *hub, object *parameter) {
    param_hub *x = checked(hub);
    if (!x || !parameter)
        return nullptr;
    for (const auto &[name, object] : *x->params)
        if (object == parameter)
            return name;
    return nullptr;
}

object *param_hub_getnamedparameter(object *hub, symbol *name) {
    param_hub *x = checked(hub);
    if (!x || !name)
        return nullptr;
    for (const auto &e : *x->params)
        if (e.first == name)
            return e.second;
    return nullptr;
}

object *object_parameter_get_param_object(object *patcher, symbol *name) {
    return param_hub_getnamedparameter(parameter_get_hub_for_patcher(patcher, 0), name);
}

} // extern "C"
