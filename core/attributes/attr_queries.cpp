/*
** core/attributes/attr_queries.cpp
** What an attribute says about itself through its own properties, read
** the way an inspector row, the editing controller's set-defaults and the
** dirty test decide by it: visible to users, label, frozen, saved, a box
** attribute, a parameter attribute, unique, numeric, with a default.
** Every query answers 0 (the name, for the label) for a missing attribute.
*/
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// These queries combine three helpers: has_property tests that a property is present whatever its
// value, flagged tests that it is nonzero, and property_symbol reads it as a nonempty symbol. Each
// public query checks exists first, which covers a null object, a null name and an unknown
// attribute, so the helpers run only on attributes that were found. Names are compared as
// pointers, which works because gensym interns them. The queries change nothing on the object.
struct InspectSymbols {
    symbol *empty, *label, *alias, *invisible, *dynamicattr, *unique, *jboxattr, *save, *selfsave,
        *frozen, *dflt, *defaultname, *appearance_default, *category, *parameter, *parameter_enable,
        *parameter_mappable, *getsize, *gettype;
};

const InspectSymbols &syms() {
    // Filled by position: a new name must be inserted at the same place here and in the struct.
    static const InspectSymbols s = {
        gensym(""),          gensym("label"),          gensym("alias"),
        gensym("invisible"), gensym("dynamicattr"),    gensym("unique"),
        gensym("jboxattr"),  gensym("save"),           gensym("selfsave"),
        gensym("frozen"),    gensym("default"),        gensym("defaultname"),
        gensym("appearance_default"), gensym("category"), gensym("Parameter"),
        gensym("parameter_enable"), gensym("parameter_mappable"), gensym("getsize"),
        gensym("gettype"),
    };
    return s;
}

bool has_property(void *x, symbol *name, symbol *prop) {
    return object_attr_attr_get(x, name, prop) != nullptr;
}

bool flagged(void *x, symbol *name, symbol *prop) {
    return object_attr_attr_getlong(x, name, prop) != 0;
}

// The property's symbol, or null when it is missing or not a symbol.
symbol *property_symbol(void *x, symbol *name, symbol *prop) {
    if (!has_property(x, name, prop))
        return nullptr;
    // The empty symbol counts as none, so a label property set to empty text makes
    // object_attr_getlabel answer the attribute's name.
    symbol *s = object_attr_attr_getsym(x, name, prop);
    return s == syms().empty ? nullptr : s;
}

// Needs both the category "Parameter" on the attribute and a parameter_enable attribute on the
// object; whether that one is on or off does not matter here.
bool in_parameter_category(void *x, symbol *name) {
    return property_symbol(x, name, syms().category) == syms().parameter &&
           object_attr_get(x, syms().parameter_enable) != nullptr;
}

bool exists(void *x, symbol *name) { return x && name && object_attr_get(x, name); }

} // namespace

extern "C" {

qlong object_attr_frozen(void *x, symbol *attrname) {
    return exists(x, attrname) && flagged(x, attrname, syms().frozen);
}

qlong object_attr_jboxattr(void *x, symbol *attrname) {
    return exists(x, attrname) && flagged(x, attrname, syms().jboxattr);
}

// Only presence counts, so a default whose value is 0 is still a default.
qlong object_attr_hasdefault(void *x, symbol *attrname) {
    return exists(x, attrname) && (has_property(x, attrname, syms().dflt) ||
                                   has_property(x, attrname, syms().defaultname));
}

qlong object_attr_appearancedefault(void *x, symbol *attrname) {
    return exists(x, attrname) && has_property(x, attrname, syms().appearance_default);
}

// Four conditions must hold: users may get the attribute, it is no alias, and neither invisible
// nor dynamicattr is nonzero. The invisible property is the one object_attr_setinvisible writes,
// so hiding an attribute there also makes it uninspectable.
qlong object_attr_inspectable(void *x, symbol *attrname) {
    if (!exists(x, attrname) || !object_attr_usercanget(x, attrname))
        return 0;
    return !property_symbol(x, attrname, syms().alias) &&
           !flagged(x, attrname, syms().invisible) && !flagged(x, attrname, syms().dynamicattr);
}

qlong object_attr_unique(void *x, symbol *attrname) {
    return exists(x, attrname) && flagged(x, attrname, syms().unique);
}

symbol *object_attr_getlabel(void *x, symbol *attrname) {
    if (!exists(x, attrname))
        return attrname;
    symbol *label = property_symbol(x, attrname, syms().label);
    return label ? label : attrname;
}

qlong object_attr_isparam(void *x, symbol *attrname) {
    return exists(x, attrname) && in_parameter_category(x, attrname);
}

// Parameter attributes answer 1 only while the object's parameter_enable is 0. The attributes
// parameter_enable and parameter_mappable themselves answer 0 in either state.
qlong object_attr_params_purgeable(void *x, symbol *attrname) {
    if (!exists(x, attrname) || attrname == syms().parameter_enable ||
        attrname == syms().parameter_mappable || !in_parameter_category(x, attrname))
        return 0;
    return object_attr_getlong(x, syms().parameter_enable) == 0;
}

// Answers 2 for a floating-point type, 1 for an integer type and 0 for the rest, so the result
// works as a plain truth test as well.
qlong object_attr_numeric(void *x, symbol *attrname) {
    object *attr = exists(x, attrname) ? object_attr_get(x, attrname) : nullptr;
    if (!attr)
        return 0;
    // Only single values count as numeric: a "long" attribute of size 4 answers 0.
    if (reinterpret_cast<qlong>(object_method(attr, syms().getsize)) > 1)
        return 0;
    auto *type = static_cast<symbol *>(object_method(attr, syms().gettype));
    if (!type)
        return 0;
    if (type == gensym("float64") || type == gensym("float32") || type == gensym("atom_float"))
        return 2;
    if (type == gensym("char") || type == gensym("long") || type == gensym("atom_long"))
        return 1;
    return 0;
}

// Any one of the three flags is enough, so a box attribute counts as saveable without a save
// property.
qlong object_attr_saveable(void *x, symbol *attrname) {
    return exists(x, attrname) &&
           (flagged(x, attrname, syms().save) || flagged(x, attrname, syms().jboxattr) ||
            flagged(x, attrname, syms().selfsave));
}

// Answers 1 when the frozen and the live value have the same number of atoms and each pair is
// equal. Frozen 1 2 against live 1 3 stops at the second atom with 0; two empty values compare
// equal.
qlong frozen_comparevalue(void *x, symbol *attrname) {
    if (!exists(x, attrname))
        return 0;
    qlong nfrozen = 0, nlive = 0;
    atom *frozen = nullptr, *live = nullptr;
    qlong same = 0;
    // The live value is read only if the frozen one could be, and a failure of either leaves the
    // answer at 0.
    if (object_attr_getvalueof_frozen(x, attrname, 1, &nfrozen, &frozen) == QERR_NONE &&
        object_attr_getvalueof(x, attrname, &nlive, &live) == QERR_NONE && nfrozen == nlive) {
        same = 1;
        for (qlong i = 0; i < nlive && same; i++)
            same = atom_equal(&frozen[i], &live[i]) ? 1 : 0;
    }
    // Both arrays are freed on every path past the first check, since the frozen one may be filled
    // even when reading the live one failed.
    sysmem_freeptr(frozen);
    sysmem_freeptr(live);
    return same;
}

} // extern "C"
