/*
** parameters/objects/attr_param.cpp
** The "valueof" attribute class and its parameter attributes. Field
** attributes answer the record's field directly, forwarding ones ask the
** record's attribute of the same name, and a few have rules of their own
** (parameter_attr_rules.cpp). Without an owner or a record every accessor
** answers nothing and changes nothing.
*/
#include "parameters/objects/attr_param.h"
#include "parameters/objects/attr_param_rows.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/object.h"
#include "qor/obex.h"
#include "qor/subclass.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <string>

namespace {

// Stays null until attr_param_init has finished. Until then attr_param_new gives null and
// attr_param_is gives 0, so neither can meet a half-built class.
qorclass *g_class = nullptr;

attr_param *clone_param(attr_param *a) {
    auto copy = static_cast<attr_param *>(object_clone_generic(&a->a.a_ob));
    if (!copy)
        return nullptr;
    // Both filters are cleared before attr_object_clone runs, so it starts on a copy that has no
    // filter set.
    copy->a.a_getfilter = copy->a.a_setfilter = nullptr;
    attr_object_clone(&a->a.a_ob, &copy->a.a_ob);
    return copy;
}

void destroy(attr_param *a) { attr_object_delete(&a->a.a_ob); }

// Gives the class attribute attr a property of its own holding one long; attr must already have
// been added to c. add_sym does the same with a symbol.
void add_long(qorclass *c, symbol *attr, const char *prop, qlong v) {
    atom a;
    atom_setlong(&a, v);
    class_attr_addattr_atoms(c, attr, gensym(prop), gensym("long"), 0, 1, &a);
}
void add_sym(qorclass *c, symbol *attr, const char *prop, symbol *v) {
    atom a;
    atom_setsym(&a, v);
    class_attr_addattr_atoms(c, attr, gensym(prop), gensym("symbol"), 0, 1, &a);
}

// The unit-style names as one enumeration text: blanks between, quotes
// around a name that holds a blank, so that parsing gives one item each.
std::string unitstyle_enumeration() {
    // The order is part of the data: counted from 0, the last name is at 10, which is the default
    // the parameter_unitstyle row gives. A name put in the middle would shift the ones after it.
    static const char *const names[] = {
        "Int",   "Float",     "Time (ms)", "Frequency (Hz)", "Loudness (dB)", "Percent (%)",
        "Pan",   "Semitone",  "Midi Note", "Custom",         "Native (Type)"};
    std::string text;
    for (const char *name : names) {
        if (!text.empty())
            text += ' ';
        // Int goes in bare, while Time (ms) goes in as "Time (ms)"; unquoted it would be split at
        // the blank into two items.
        const bool quote = std::string(name).find(' ') != std::string::npos;
        if (quote)
            text += '"';
        text += name;
        if (quote)
            text += '"';
    }
    return text;
}

void add_row(qorclass *c, const qor::ParamAttrRow &r) {
    // A list row becomes an array of up to list_size atoms, any other row a single value of the
    // row's type. The offsets are 0 because the getter and setter of the row find the value
    // themselves.
    symbol *name = gensym(r.name);
    object *attr = r.list_size > 0
                       ? attr_offset_array_new(name, gensym("atom"), r.list_size, 0,
                                               qor::as_method(r.get), qor::as_method(r.set), 0, 0)
                       : attr_offset_new(name, gensym(r.type), 0, qor::as_method(r.get),
                                         qor::as_method(r.set), 0);
    // The properties below are attached by name, so they make sense only once the attribute is in
    // the class; a row that fails here is left out whole.
    if (!attr || class_addattr(c, attr) != QERR_NONE)
        return;
    // A negative number or a null text means that the property is not added at all, which differs
    // from adding it as 0. The true/false columns further down are added only when true.
    if (r.save >= 0)
        add_long(c, name, "save", r.save);
    if (r.label)
        add_sym(c, name, "label", gensym_tr(r.label));
    if (r.order >= 0)
        add_long(c, name, "order", r.order);
    if (r.style)
        add_sym(c, name, "style", gensym(r.style));
    if (r.disabled >= 0)
        add_long(c, name, "disabled", r.disabled);
    if (r.invisible >= 0)
        add_long(c, name, "invisible", r.invisible);
    if (r.inspector >= 0)
        add_long(c, name, "inspector", r.inspector);
    if (r.basic)
        add_long(c, name, "basic", 1);
    if (r.showforblob)
        add_long(c, name, "showforblob", 1);
    if (r.showforfile)
        add_long(c, name, "showforfile", 1);
    if (r.showonlyinLive9)
        add_long(c, name, "showonlyinLive9", 1);
    // The text is parsed into atoms, so blanks part the items and quotes keep a name with blanks
    // together.
    if (r.enumvals)
        class_attr_addattr_parse(c, name, gensym("enumvals"), gensym("atom"), 0, r.enumvals);
}

void add_default(qorclass *c, const qor::ParamAttrRow &r) {
    if (!r.default_text)
        return;
    // The default is parsed as the type the attribute itself was made with in add_row: atoms for a
    // list, otherwise the row's type.
    symbol *type = gensym(r.list_size > 0 ? "atom" : r.type);
    class_attr_addattr_parse(c, gensym(r.name), gensym("default"), type, 0, r.default_text);
}

} // namespace

extern "C" {

// Builds the class from the row table: first each attribute with its properties, then the
// defaults, and the registration last. A second call does nothing once g_class is set; if
// class_new fails, g_class stays null and a later call tries again.
void attr_param_init(void) {
    if (g_class)
        return;
    using qor::as_method;
    qorclass *c = class_new("attr_param", as_method(attr_param_new), as_method(destroy),
                            sizeof(attr_param), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    attr_setup_class(c);
    class_addmethod(c, as_method(clone_param), "object_clone", ATOM_CANT, 0);
    const std::string units = unitstyle_enumeration();
    for (const qor::ParamAttrRow &r : qor::param_attr_rows()) {
        add_row(c, r);
        // This row has no enumvals text of its own in the table, because its names need the
        // quoting done by unitstyle_enumeration.
        if (std::string(r.name) == "parameter_unitstyle")
            class_attr_addattr_parse(c, gensym(r.name), gensym("enumvals"), gensym("atom"), 0,
                                     units.c_str());
    }
    // A second pass over the same rows, so that each default is attached after add_row has run for
    // the whole table.
    for (const qor::ParamAttrRow &r : qor::param_attr_rows())
        add_default(c, r);
    class_register(gensym("nobox"), c);
    g_class = c;
}

qorclass *attr_param_class(void) { return g_class; }

// Compares the object's class with g_class, so a null attribute, or a call before the class
// exists, gives 0.
qlong attr_param_is(object *attr) {
    return attr && g_class && object_class(attr) == g_class ? 1 : 0;
}

// Makes the attribute and sets the properties of the "valueof" attribute itself on the instance.
// Only the owner pointer is kept; the accessors look up the parameter record from it at each call.
object *attr_param_new(object *owner, symbol *name, symbol *type, qlong flags, method getter,
                       method setter) {
    if (!g_class)
        return nullptr;
    auto a = static_cast<attr_param *>(object_alloc(g_class));
    if (!a)
        return nullptr;
    attr_object_setup(&a->a.a_ob, name, type, flags, getter, setter);
    a->owner = owner;
    object *x = &a->a.a_ob;
    // Made for every object that turns parameter mode on: atoms, not text.
    static const struct {
        symbol *label, *category;
    } k = {gensym_tr("Parameter Value"), gensym_tr("Parameter")};
    // One atom is used again for each property, so every value has to be set just before the call
    // that reads it.
    atom v;
    atom_setlong(&v, 1);
    object_addattr_atoms(x, gensym("invisible"), gensym("long"), 0, 1, &v);
    atom_setsym(&v, k.label);
    object_addattr_atoms(x, gensym("label"), gensym("symbol"), 0, 1, &v);
    atom_setlong(&v, 0);
    object_addattr_atoms(x, gensym("save"), gensym("long"), 0, 1, &v);
    atom_setsym(&v, k.category);
    object_addattr_atoms(x, gensym("category"), gensym("symbol"), 0, 1, &v);
    atom_setlong(&v, 0);
    object_addattr_atoms(x, gensym("default"), gensym("atom"), 0, 1, &v);
    atom_setlong(&v, 1);
    object_addattr_atoms(x, gensym("attr_attr_save"), gensym("long"), 0, 1, &v);
    return x;
}

} // extern "C"
