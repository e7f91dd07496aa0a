/*
** parameters/objects/attr_param_rows.h
** The parameter attributes of the "valueof" attribute class as one table:
** name, kind, accessors and inspector settings, in the class's order.
** -1 (or null) in a setting means the attribute has none.
*/
#pragma once

#include "parameters/objects/attr_param.h"

#include <cstddef>
#include <span>

namespace qor {

using ParamAttrGetter = qerr (*)(attr_param *self, object *attr, qlong *argc, atom **argv);
using ParamAttrSetter = qerr (*)(attr_param *self, object *attr, qlong argc, atom *argv);

struct ParamAttrRow {
    const char *name;
    const char *type;  // "long", "char", "symbol", "float64"; lists are "atom"
    qlong list_size;   // 0 for one value
    char field;        // record field kind: 'l' qlong, 'i' int32, 'c' char, 'f' double,
                       // 's' symbol; 0 for no field
    size_t offset;     // of the field in the record
    ParamAttrGetter get;
    ParamAttrSetter set;
    qlong save;
    const char *label;
    qlong order;
    const char *style;
    qlong disabled;
    qlong invisible;
    qlong inspector;
    bool basic, showforblob, showforfile, showonlyinLive9;
    const char *enumvals;
    const char *default_text;
};

std::span<const ParamAttrRow> param_attr_rows();
/* The row of that attribute name, or null. */
const ParamAttrRow *param_attr_row(symbol *name);

} // namespace qor
