/*
** files/xml/xmltree_typed.cpp
** The typed accessors: node values and element attributes read and
** written as symbols, integers, floats and arrays of them.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/atom.h"
#include "qor/sysmem.h"

#include <vector>

namespace qor {
namespace {

// The value's atoms, whole, in a vector.
std::vector<atom> node_atoms(xmltree_node *x) {
    // Zero and null ask xmltree_node_getnodevalue for a new array, which is ours to free after the
    // copy. A null node, a failed read and an empty value all come back as an empty vector, so
    // callers cannot tell them apart.
    qlong count = 0;
    atom *atoms = nullptr;
    std::vector<atom> out;
    if (x && xmltree_node_getnodevalue(x, &count, &atoms) == 0 && atoms) {
        out.assign(atoms, atoms + count);
        sysmem_freeptr(atoms);
    }
    return out;
}

// An attribute that does not exist reads like one with no value: both give an empty vector, and so
// the defaults of the accessors below.
std::vector<atom> attribute_atoms(xmltree_element *e, symbol *name) {
    xmltree_attribute *a = xmltree_element_getattributenode(e, name);
    return a ? node_atoms(&a->a_node) : std::vector<atom>();
}

// Copies at most count values but returns how many atoms the value holds. With 5 atoms and count
// 3, three are written and 5 is returned, which tells the caller that the array was too short. A
// null array skips the copying, so the call can be used to ask for the size first.
template <typename T, typename Get>
qlong fill(const std::vector<atom> &atoms, qlong count, T *values, Get get) {
    for (qlong i = 0; values && i < count && i < static_cast<qlong>(atoms.size()); i++)
        values[i] = get(&atoms[static_cast<size_t>(i)]);
    return static_cast<qlong>(atoms.size());
}

// Falls back to the empty symbol both for no atoms and for a null from atom_getsym, so callers may
// read the name of the result without a null check.
symbol *first_sym(const std::vector<atom> &atoms) {
    if (atoms.empty())
        return xml_symbols().empty;
    symbol *s = atom_getsym(&atoms[0]);
    return s ? s : xml_symbols().empty;
}
// Zero stands for a missing value as well as for a stored zero; a caller who must know the
// difference can use the array form, which returns 0 when there are no atoms.
qlong first_long(const std::vector<atom> &atoms) { return atoms.empty() ? 0 : atom_getlong(&atoms[0]); }
float first_float(const std::vector<atom> &atoms) {
    return atoms.empty() ? 0.f : static_cast<float>(atom_getfloat(&atoms[0]));
}

// The same fallback as first_sym, applied to each element, so that the caller's array gets no null
// symbols.
symbol *get_sym(const atom *a) {
    symbol *s = atom_getsym(a);
    return s ? s : xml_symbols().empty;
}
qlong get_long(const atom *a) { return atom_getlong(a); }
float get_float(const atom *a) { return static_cast<float>(atom_getfloat(a)); }

// Turns plain values into atoms through the given setter. Null values or a negative count are
// refused; a count above XMLTREE_ARRAY_MAX is not an error, the values past the limit are just
// dropped. A count of 0 with a non-null array succeeds and gives an empty vector.
template <typename T, typename Set>
bool build(qlong count, const T *values, std::vector<atom> &out, Set set) {
    if (!values || count < 0)
        return false;
    if (count > XMLTREE_ARRAY_MAX)
        count = XMLTREE_ARRAY_MAX;
    out.resize(static_cast<size_t>(count));
    for (qlong i = 0; i < count; i++)
        set(&out[static_cast<size_t>(i)], values[i]);
    return true;
}

void set_sym(atom *a, symbol *s) { atom_setsym(a, s); }
void set_long(atom *a, qlong v) { atom_setlong(a, v); }
void set_float(atom *a, float v) { atom_setfloat(a, v); }

// An empty vector still goes through: xmltree_node_nodevalue then clears the old value and leaves
// the node with an empty atom list. The vector remains the caller's, as the node makes its own
// copy.
qerr to_node(xmltree_node *x, std::vector<atom> &atoms) {
    return x ? xmltree_node_nodevalue(x, static_cast<qlong>(atoms.size()), atoms.data()) : qerr{QERR_GENERIC};
}
qerr to_attribute(xmltree_element *e, symbol *name, std::vector<atom> &atoms) {
    if (!e || !name)
        return QERR_GENERIC;
    return xmltree_element_setattribute(e, name, static_cast<qlong>(atoms.size()), atoms.data());
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// The single-value readers take the first atom and ignore the rest: a node holding 3 and 4 reads
// as 3. A node held as text is parsed into atoms first, so the same calls work for either form.
symbol *xmltree_node_getnodevalue_sym(xmltree_node *x) { return first_sym(node_atoms(x)); }
qlong xmltree_node_getnodevalue_long(xmltree_node *x) { return first_long(node_atoms(x)); }
float xmltree_node_getnodevalue_float(xmltree_node *x) { return first_float(node_atoms(x)); }
qlong xmltree_node_getnodevalue_sym_array(xmltree_node *x, qlong count, symbol **values) {
    return fill(node_atoms(x), count, values, get_sym);
}
qlong xmltree_node_getnodevalue_long_array(xmltree_node *x, qlong count, qlong *values) {
    return fill(node_atoms(x), count, values, get_long);
}
qlong xmltree_node_getnodevalue_float_array(xmltree_node *x, qlong count, float *values) {
    return fill(node_atoms(x), count, values, get_float);
}

// A null symbol is refused before the node is touched, so the old value survives the failed call.
qerr xmltree_node_nodevalue_sym(xmltree_node *x, symbol *value) {
    std::vector<atom> a;
    return value && build(1, &value, a, set_sym) ? to_node(x, a) : qerr{QERR_GENERIC};
}
qerr xmltree_node_nodevalue_long(xmltree_node *x, qlong value) {
    std::vector<atom> a;
    // The pointer is to a local and the count is 1, so build has nothing to refuse and its result
    // is not looked at.
    build(1, &value, a, set_long);
    return to_node(x, a);
}
qerr xmltree_node_nodevalue_float(xmltree_node *x, float value) {
    std::vector<atom> a;
    build(1, &value, a, set_float);
    return to_node(x, a);
}
// The array setters build the whole vector before they touch the node, so a null array or a
// negative count leaves the old value in place.
qerr xmltree_node_nodevalue_sym_array(xmltree_node *x, qlong count, symbol **values) {
    std::vector<atom> a;
    return build(count, values, a, set_sym) ? to_node(x, a) : qerr{QERR_GENERIC};
}
qerr xmltree_node_nodevalue_long_array(xmltree_node *x, qlong count, qlong *values) {
    std::vector<atom> a;
    return build(count, values, a, set_long) ? to_node(x, a) : qerr{QERR_GENERIC};
}
qerr xmltree_node_nodevalue_float_array(xmltree_node *x, qlong count, float *values) {
    std::vector<atom> a;
    return build(count, values, a, set_float) ? to_node(x, a) : qerr{QERR_GENERIC};
}

// The attribute readers differ from the node readers just in where the atoms come from; the
// defaults and the return counts are the same.
symbol *xmltree_element_getattribute_sym(xmltree_element *e, symbol *name) {
    return first_sym(attribute_atoms(e, name));
}
qlong xmltree_element_getattribute_long(xmltree_element *e, symbol *name) {
    return first_long(attribute_atoms(e, name));
}
float xmltree_element_getattribute_float(xmltree_element *e, symbol *name) {
    return first_float(attribute_atoms(e, name));
}
qlong xmltree_element_getattribute_sym_array(xmltree_element *e, symbol *name, qlong count,
                                             symbol **values) {
    return fill(attribute_atoms(e, name), count, values, get_sym);
}
qlong xmltree_element_getattribute_long_array(xmltree_element *e, symbol *name, qlong count,
                                              qlong *values) {
    return fill(attribute_atoms(e, name), count, values, get_long);
}
qlong xmltree_element_getattribute_float_array(xmltree_element *e, symbol *name, qlong count,
                                               float *values) {
    return fill(attribute_atoms(e, name), count, values, get_float);
}

// As with nodes, a null value is refused first; to_attribute then refuses a null element or name
// before anything is set.
qerr xmltree_element_setattribute_sym(xmltree_element *e, symbol *name, symbol *value) {
    std::vector<atom> a;
    return value && build(1, &value, a, set_sym) ? to_attribute(e, name, a) : qerr{QERR_GENERIC};
}
qerr xmltree_element_setattribute_long(xmltree_element *e, symbol *name, qlong value) {
    std::vector<atom> a;
    build(1, &value, a, set_long);
    return to_attribute(e, name, a);
}
qerr xmltree_element_setattribute_float(xmltree_element *e, symbol *name, float value) {
    std::vector<atom> a;
    build(1, &value, a, set_float);
    return to_attribute(e, name, a);
}
qerr xmltree_element_setattribute_sym_array(xmltree_element *e, symbol *name, qlong count,
                                            symbol **values) {
    std::vector<atom> a;
    return build(count, values, a, set_sym) ? to_attribute(e, name, a) : qerr{QERR_GENERIC};
}
qerr xmltree_element_setattribute_long_array(xmltree_element *e, symbol *name, qlong count,
                                             qlong *values) {
    std::vector<atom> a;
    return build(count, values, a, set_long) ? to_attribute(e, name, a) : qerr{QERR_GENERIC};
}
qerr xmltree_element_setattribute_float_array(xmltree_element *e, symbol *name, qlong count,
                                              float *values) {
    std::vector<atom> a;
    return build(count, values, a, set_float) ? to_attribute(e, name, a) : qerr{QERR_GENERIC};
}

} // extern "C"
