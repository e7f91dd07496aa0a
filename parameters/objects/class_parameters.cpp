/*
** parameters/objects/class_parameters.cpp
** What a parameter-enabled box class gets: "parameter_enable" and
** "parameter_mappable" in the inspector's Parameter category, the mirror
** attributes, and class-wide default parameter settings kept in the
** class prototype.
*/
#include "parameters/objects/class_parameters.h"
#include "parameters/objects/object_parameter.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

namespace {

// Gives a box class its two parameter switches and keeps default parameter settings for the class
// as a whole. class_parameter_init adds the switches, whose accessors live in
// object_parameter.cpp, and then the dummy attributes. class_parameter_setinfo and
// class_parameter_getinfo turn a numeric code into a key name, then write or read atoms under that
// key in a sub-dictionary of the class prototype. The sub-dictionary is made on the first write,
// and a record created later merges it beneath the object's own saved settings.
void add_switch(qorclass *c, const char *name, method getter, method setter, const char *label,
                qlong order, const char *default_text) {
    symbol *s = gensym(name);
    // An attribute the class already has under this name stays as it is, so a second setup does
    // not add the switch again.
    if (class_attr_get(c, s))
        return;
    object *attr = attr_offset_new(s, gensym("char"), 0, getter, setter, 0);
    if (!attr || class_addattr(c, attr) != QERR_NONE)
        return;
    atom a;
    atom_setsym(&a, gensym_tr("Parameter"));
    class_attr_addattr_atoms(c, s, gensym("category"), gensym("symbol"), 0, 1, &a);
    class_attr_addattr_parse(c, s, gensym("style"), gensym("symbol"), 0, "onoff");
    atom_setsym(&a, gensym_tr(label));
    class_attr_addattr_atoms(c, s, gensym("label"), gensym("symbol"), 0, 1, &a);
    atom_setlong(&a, order);
    class_attr_addattr_atoms(c, s, gensym("order"), gensym("long"), 0, 1, &a);
    // parameter_enable passes null and gets no default; parameter_mappable passes "1", which
    // agrees with what its getter reports when nothing is stored.
    if (default_text)
        class_attr_addattr_parse(c, s, gensym("default"), gensym("char"), 0, default_text);
    class_attr_addattr_parse(c, s, gensym("save"), gensym("long"), 0, "1");
}

dictionary *prototype_settings(qorclass *c, bool create) {
    dictionary *proto = dictionary_prototypefromclass(c);
    if (!proto)
        return nullptr;
    symbol *key = qor::object_param_syms().parameter_prototype;
    object *sub = nullptr;
    if (dictionary_getdictionary(proto, key, &sub) == QERR_NONE && sub)
        return reinterpret_cast<dictionary *>(sub);
    // A read stops here, so asking for a setting does not add an empty dictionary to the
    // prototype.
    if (!create)
        return nullptr;
    dictionary *made = dictionary_new();
    // Once appended, the dictionary belongs to the prototype; if the append fails it still belongs
    // to this function and is freed.
    if (made && dictionary_appenddictionary(proto, key, &made->d_ob) != QERR_NONE) {
        object_free(made);
        return nullptr;
    }
    return made;
}

symbol *code_name(qlong code) {
    symbol *name = param_object_infocode2symbol(code);
    // A null symbol and an empty name both mean an unknown code, so callers need just one null
    // test.
    return name && name->name[0] ? name : nullptr;
}

} // namespace

extern "C" {

void class_parameter_init(qorclass *c) {
    if (!c)
        return;
    add_switch(c, "parameter_enable", qor::as_method(object_parameter_enable_get),
               qor::as_method(object_parameter_enable_set), "Parameter Mode Enable", 5, nullptr);
    add_switch(c, "parameter_mappable", qor::as_method(object_parameter_mappable_get),
               qor::as_method(object_parameter_mappable_set), "Visible to Mapping", 10, "1");
    class_parameter_dummy_attr_init(c);
}

qerr class_parameter_setinfo(qorclass *c, qlong code, qlong argc, atom *argv) {
    symbol *name = c ? code_name(code) : nullptr;
    if (!name || argc < 1 || !argv)
        return QERR_GENERIC;
    dictionary *d = prototype_settings(c, true);
    if (!d)
        return QERR_GENERIC;
    // One value is stored as a plain atom and two or more as an atom array, so a two-number range
    // takes the second form.
    return argc == 1 ? dictionary_appendatom(d, name, argv)
                     : dictionary_appendatoms(d, name, argc, argv);
}

qerr class_parameter_getinfo(qorclass *c, qlong code, qlong *argc, atom **argv) {
    symbol *name = c ? code_name(code) : nullptr;
    dictionary *d = name ? prototype_settings(c, false) : nullptr;
    if (!d || !argc || !argv)
        return QERR_GENERIC;
    return dictionary_copyatoms(d, name, argc, argv);
}

} // extern "C"
