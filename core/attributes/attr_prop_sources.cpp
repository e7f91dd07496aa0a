/*
** core/attributes/attr_prop_sources.cpp
** Values taken from other sources (text, message buffers, another object's
** attribute or value, a format): setting an attribute with them, making a
** value-holding attribute with them, and making an object with them as its
** typed creation arguments.
*/
#include "core/attributes/attr_prop_internal.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {

// Values from any source pass through one SourceAtoms on their way to an attribute or an object.
// Each function fills it, keeps the source's error in its result, and hands it to set_from,
// attribute_from or object_from, or lets attribute_new_va do both steps; these go on only if the
// result is QERR_NONE. The atoms are freed when the function returns, so whatever receives them
// must be finished with the array by then. The symbol table below is built on the first call and
// filled by position, so its entries must keep the order of the fields in PropSymbols.
const PropSymbols &prop_syms() {
    static const PropSymbols s = {gensym(""),
                                  gensym("symbol"),
                                  gensym("char"),
                                  gensym("atom"),
                                  gensym("set"),
                                  gensym("attributes"),
                                  gensym("disabled"),
                                  gensym("invisible"),
                                  gensym("frozen"),
                                  gensym("freezevalue"),
                                  gensym("disabledattrs"),
                                  gensym("enumenabled"),
                                  gensym("attr_setdisabled"),
                                  gensym("attr_setinvisible"),
                                  gensym("attr_freeze"),
                                  gensym("#P"),
                                  gensym("arguments"),
                                  gensym("commandtab"),
                                  gensym("enablertab"),
                                  gensym("readonly")};
    return s;
}

// Makes the attribute without custom accessors, then gives it its value by sending it the "set"
// message. The atoms stay the caller's: nothing here frees argv.
object *attribute_with_atoms(symbol *name, symbol *type, qlong flags, qlong argc, atom *argv) {
    object *attr = attribute_new(name, type, flags, nullptr, nullptr);
    if (!attr)
        return nullptr;
    // Declared outside the branch because argv may point at it until the "set" message below has
    // returned.
    atom empty;
    // A symbol attribute without atoms gets one empty symbol instead of no value: argc 0 becomes 1
    // and argv points at the local atom. Other types keep their empty value.
    if (argc <= 0 && type == prop_syms().symbol_type) {
        atom_setsym(&empty, prop_syms().empty);
        argc = 1;
        argv = &empty;
    }
    // The count travels as a pointer-sized argument of the untyped message call; a negative count
    // is sent as 0.
    object_method(attr, prop_syms().set, nullptr, reinterpret_cast<void *>(argc < 0 ? 0 : argc),
                  argv);
    return attr;
}

// The caller owns va_start and va_end. The arguments are consumed here, so the same va_list must
// not be read again afterwards.
object *attribute_new_va(symbol *name, symbol *type, qlong flags, const char *format,
                         va_list args) {
    SourceAtoms in;
    in.result = atom_setformat_va(&in.count, &in.atoms, format, args);
    return in.ok() ? attribute_with_atoms(name, type, flags, in.count, in.atoms) : nullptr;
}

// Looks in the table kept in the object's extension instead of calling object_attr_get, which
// would fall back to the class's attribute. Both pointers start as null, so a lookup that finds
// nothing ends in a null answer.
object *own_attribute(void *x, symbol *attrname) {
    hashtab *own = nullptr;
    object_obex_lookup(x, prop_syms().attributes, reinterpret_cast<void **>(&own));
    void *attr = nullptr;
    if (own)
        hashtab_lookup(own, attrname, &attr);
    return static_cast<object *>(attr);
}

namespace {

// A source's error comes back unchanged and the attribute keeps its old value, since the setter is
// not reached.
qerr set_from(void *x, symbol *attrname, const SourceAtoms &in) {
    return in.ok() ? object_attr_setvalueof(x, attrname, in.count, in.atoms) : in.result;
}

// The source's error code is dropped here: callers see only null, the same as when the attribute
// cannot be made.
object *attribute_from(symbol *name, symbol *type, qlong flags, const SourceAtoms &in) {
    return in.ok() ? attribute_with_atoms(name, type, flags, in.count, in.atoms) : nullptr;
}

// The atoms are complete before creation starts, so a failed source creates no object.
void *object_from(symbol *name_space, symbol *classname, const SourceAtoms &in) {
    return in.ok() ? object_new_typed(name_space, classname, in.count, in.atoms) : nullptr;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// Null text is parsed as empty text.
qerr object_attr_setparse(void *x, symbol *attrname, const char *text) {
    SourceAtoms in;
    in.result = atom_setparse(&in.count, &in.atoms, text ? text : "");
    return set_from(x, attrname, in);
}

qerr object_attr_setbinbuf(void *x, symbol *attrname, struct binbuf *b) {
    SourceAtoms in;
    in.result = atom_setbinbuf(&in.count, &in.atoms, b);
    return set_from(x, attrname, in);
}

// x and attrname name the destination; otherattrname and other name the attribute that is read.
qerr object_attr_setattrval(void *x, symbol *attrname, symbol *otherattrname, object *other) {
    SourceAtoms in;
    in.result = atom_setattrval(&in.count, &in.atoms, otherattrname, other);
    return set_from(x, attrname, in);
}

qerr object_attr_setobjval(void *x, symbol *attrname, object *other) {
    SourceAtoms in;
    in.result = atom_setobjval(&in.count, &in.atoms, other);
    return set_from(x, attrname, in);
}

qerr object_attr_setformat(void *x, symbol *attrname, const char *format, ...) {
    SourceAtoms in;
    va_list args;
    va_start(args, format);
    in.result = atom_setformat_va(&in.count, &in.atoms, format, args);
    // The list can be closed before the value is set, because the formatted atoms already stand in
    // their own block.
    va_end(args);
    return set_from(x, attrname, in);
}

object *attribute_new_atoms(symbol *name, symbol *type, qlong flags, qlong argc, atom *argv) {
    return attribute_with_atoms(name, type, flags, argc, argv);
}

// With the type "symbol", text that yields no atoms ends in the empty-symbol case of
// attribute_with_atoms.
object *attribute_new_parse(symbol *name, symbol *type, qlong flags, const char *text) {
    SourceAtoms in;
    in.result = atom_setparse(&in.count, &in.atoms, text ? text : "");
    return attribute_from(name, type, flags, in);
}

object *attribute_new_binbuf(symbol *name, symbol *type, qlong flags, struct binbuf *b) {
    SourceAtoms in;
    in.result = atom_setbinbuf(&in.count, &in.atoms, b);
    return attribute_from(name, type, flags, in);
}

// The other attribute is read once, during this call; nothing here ties the new attribute to later
// changes of it.
object *attribute_new_attrval(symbol *name, symbol *type, qlong flags, symbol *otherattrname,
                              object *other) {
    SourceAtoms in;
    in.result = atom_setattrval(&in.count, &in.atoms, otherattrname, other);
    return attribute_from(name, type, flags, in);
}

object *attribute_new_objval(symbol *name, symbol *type, qlong flags, object *other) {
    SourceAtoms in;
    in.result = atom_setobjval(&in.count, &in.atoms, other);
    return attribute_from(name, type, flags, in);
}

object *attribute_new_format(symbol *name, symbol *type, qlong flags, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // attribute_new_va reads all the arguments before it returns, so va_end can follow directly.
    object *attr = attribute_new_va(name, type, flags, format, args);
    va_end(args);
    return attr;
}

// The text holds creation arguments only; the class comes from name_space and classname.
void *object_new_parse(symbol *name_space, symbol *classname, const char *text) {
    SourceAtoms in;
    in.result = atom_setparse(&in.count, &in.atoms, text ? text : "");
    return object_from(name_space, classname, in);
}

void *object_new_binbuf(symbol *name_space, symbol *classname, struct binbuf *b) {
    SourceAtoms in;
    in.result = atom_setbinbuf(&in.count, &in.atoms, b);
    return object_from(name_space, classname, in);
}

// Here attrname belongs to other, the object read from, and not to the object being made.
void *object_new_attrval(symbol *name_space, symbol *classname, symbol *attrname, object *other) {
    SourceAtoms in;
    in.result = atom_setattrval(&in.count, &in.atoms, attrname, other);
    return object_from(name_space, classname, in);
}

void *object_new_objval(symbol *name_space, symbol *classname, object *other) {
    SourceAtoms in;
    in.result = atom_setobjval(&in.count, &in.atoms, other);
    return object_from(name_space, classname, in);
}

void *object_new_format(symbol *name_space, symbol *classname, const char *format, ...) {
    SourceAtoms in;
    va_list args;
    va_start(args, format);
    in.result = atom_setformat_va(&in.count, &in.atoms, format, args);
    va_end(args);
    return object_from(name_space, classname, in);
}

} // extern "C"
