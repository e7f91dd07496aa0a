/*
** midiaudio/sequencing/bend_resolution.cpp
** The "hires" attribute of the byte parser and builder.
*/
#include "midiaudio/sequencing/bend_resolution.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/symbol.h"
#include "qor/translation.h"

namespace qor::midi {
namespace {

void add_property(qorclass *c, const char *property, const char *type, qlong argc, atom *argv) {
    class_attr_addattr_atoms(c, gensym("hires"), gensym(property), gensym(type), 0, argc, argv);
}

void add_symbol(qorclass *c, const char *property, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    add_property(c, property, "symbol", 1, &a);
}

} // namespace

// The offset is the field's byte position in the caller's object, and the type must fit that
// field's width, as values are read and written there directly.
void bend_resolution_addattr(qorclass *c, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(gensym("hires"), gensym(type), 0, nullptr, nullptr,
                                     qlong(offset)));
    atom a;
    atom_setlong(&a, 1);
    add_property(c, "basic", "long", 1, &a);
    add_symbol(c, "category", gensym_tr("Behavior"));
    add_symbol(c, "style", gensym("enumindex"));
    // With the "enumindex" style a label's place in this array is the stored value: 0 off, 1
    // float, 2 fixed. Reordering them would change what saved values mean.
    atom labels[3];
    atom_setsym(labels, gensym_tr("Off (0-127)"));
    atom_setsym(labels + 1, gensym_tr("Float (-1 to 1)"));
    atom_setsym(labels + 2, gensym_tr("14-bit Fixed (-8192 to 8191)"));
    add_property(c, "enumvals", "atom", 3, labels);
    add_symbol(c, "label", gensym_tr("High-resolution Pitch Bend"));
    add_symbol(c, "introduced", gensym("7.2.0"));
    // The default is given as text and parsed; "0" selects the first label, Off.
    class_attr_addattr_parse(c, gensym("hires"), gensym("default"), gensym(type), 0, "0");
}

// Returns string literals, so the caller frees nothing. With lead set, the text starts with a
// space so it can follow other words; a value outside the known modes reads as 0-127.
const char *bend_resolution_assist(qlong hires, bool lead) {
    switch (hires) {
    case kBendFloat: return lead ? " Pitch Bend (-1 to 1)" : "Pitch Bend (-1 to 1)";
    case kBendFixed: return lead ? " Pitch Bend (-8192 to 8191)" : "Pitch Bend (-8192 to 8191)";
    default: return lead ? " Pitch Bend (0-127)" : "Pitch Bend (0-127)";
    }
}

} // namespace qor::midi
