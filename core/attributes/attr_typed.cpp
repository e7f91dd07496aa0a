/*
** core/attributes/attr_typed.cpp
** Typed convenience accessors over object_attr_getvalueof and
** object_attr_setvalueof: single values read into an atom of their own,
** and arrays of C values converted to and from atoms.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace qor {
namespace {

// Values that arrays of C values convert on the stack; longer arrays get
// a block of their own.
constexpr qlong kLocalAtoms = 256;

// The first value of the attribute, read into one atom of our own; false
// when there is none.
bool first_value(void *x, symbol *name, atom *value) {
    if (!x || !name)
        return false;
    // Offers the getter an array of one, the caller's own atom, so that a getter which uses it
    // needs no allocation.
    qlong argc = 1;
    atom *argv = value;
    // A successful read that delivers no atoms counts as no value.
    const bool read = object_attr_getvalueof(x, name, &argc, &argv) == QERR_NONE && argc > 0;
    // A getter that ignored the array handed in answers in one of its own.
    if (argv != value) {
        // The atom must be copied out before its block is freed; the return below then only tests
        // the pointer and does not read through it.
        if (read && argv)
            *value = argv[0];
        sysmem_freeptr(argv);
        return read && argv;
    }
    return read;
}

// The setter takes a non-const array, so it is given a copy and the caller's atom stays unchanged.
qerr set_one(void *x, symbol *name, const atom &value) {
    if (!x || !name)
        return QERR_GENERIC;
    atom a = value;
    return object_attr_setvalueof(x, name, 1, &a);
}

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

// Reads the whole value and converts at most capacity atoms with convert;
// answers the attribute's count.
template <typename T, typename Convert>
qlong get_array(void *x, symbol *name, qlong capacity, T *values, Convert convert) {
    if (!x || !name || !values)
        return 0;
    // A count of 0 with a null array leaves it to the getter to supply the block, which is freed
    // here on success and failure alike.
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(x, name, &argc, &argv) != QERR_NONE) {
        sysmem_freeptr(argv);
        return 0;
    }
    // With 10 values and a capacity of 4, four are converted and 10 is returned, so callers must
    // limit their own loops to the capacity. Elements beyond the attribute's count are left as
    // they were, and a capacity of 0 or less converts nothing.
    const qlong n = std::min(argc, capacity);
    for (qlong i = 0; i < n; i++)
        values[i] = convert(&argv[i]);
    sysmem_freeptr(argv);
    return argc;
}

// A null values pointer is refused even when count is 0; a valid pointer with count 0 sets an
// empty value.
template <typename T, typename Convert>
qerr set_array(void *x, symbol *name, qlong count, const T *values, Convert convert) {
    if (!x || !name || !values)
        return QERR_GENERIC;
    if (count < 0)
        return QERR_BADARG;
    atom local[kLocalAtoms];
    // 256 values still fit the stack array; 257 need a block.
    atom *argv = atom_dynamic_start(local, kLocalAtoms, count);
    if (!argv)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < count; i++)
        convert(&argv[i], values[i]);
    // The result is held so that a possible block can be released after the setter has read the
    // atoms. The release needs both pointers, as only their difference shows whether there is a
    // block.
    qerr result = object_attr_setvalueof(x, name, count, argv);
    atom_dynamic_end(local, argv);
    return result;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// A stored 0 and a failed read look the same; callers that must tell them apart can use
// object_attr_getvalueof.
qlong object_attr_getlong(void *x, symbol *attrname) {
    atom a;
    return first_value(x, attrname, &a) ? atom_getlong(&a) : 0;
}

qerr object_attr_setlong(void *x, symbol *attrname, qlong value) {
    return set_one(x, attrname, long_atom(value));
}

double object_attr_getfloat(void *x, symbol *attrname) {
    atom a;
    return first_value(x, attrname, &a) ? atom_getfloat(&a) : 0.0;
}

qerr object_attr_setfloat(void *x, symbol *attrname, double value) {
    atom a;
    atom_setfloat(&a, value);
    return set_one(x, attrname, a);
}

// Null means that no value could be read.
symbol *object_attr_getsym(void *x, symbol *attrname) {
    atom a;
    return first_value(x, attrname, &a) ? atom_getsym(&a) : nullptr;
}

qerr object_attr_setsym(void *x, symbol *attrname, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    return set_one(x, attrname, a);
}

// The number is narrowed to a signed byte: 200 comes back as -56, whereas
// object_attr_getchar_array gives 200 for the same value.
int8_t object_attr_getchar(void *x, symbol *attrname) {
    atom a;
    return first_value(x, attrname, &a) ? static_cast<int8_t>(atom_getlong(&a)) : 0;
}

// The sign is kept when widening, so -1 is stored as -1 and not as 255.
qerr object_attr_setchar(void *x, symbol *attrname, int8_t value) {
    return set_one(x, attrname, long_atom(value));
}

void *object_attr_getobj(void *x, symbol *attrname) {
    atom a;
    return first_value(x, attrname, &a) ? atom_getobj(&a) : nullptr;
}

qerr object_attr_setobj(void *x, symbol *attrname, void *value) {
    atom a;
    atom_setobj(&a, value);
    return set_one(x, attrname, a);
}

// The return value is the attribute's full count, which may exceed capacity, or 0 when the read
// fails; this holds for all the array getters below.
qlong object_attr_getlong_array(void *x, symbol *attrname, qlong capacity, qlong *values) {
    return get_array(x, attrname, capacity, values, [](const atom *a) { return atom_getlong(a); });
}

qlong object_attr_getchar_array(void *x, symbol *attrname, qlong capacity, uint8_t *values) {
    return get_array(x, attrname, capacity, values,
                     [](const atom *a) { return static_cast<uint8_t>(atom_getlong(a)); });
}

// Each double from an atom is narrowed to float and may lose precision;
// object_attr_getdouble_array keeps it.
qlong object_attr_getfloat_array(void *x, symbol *attrname, qlong capacity, float *values) {
    return get_array(x, attrname, capacity, values,
                     [](const atom *a) { return static_cast<float>(atom_getfloat(a)); });
}

qlong object_attr_getdouble_array(void *x, symbol *attrname, qlong capacity, double *values) {
    return get_array(x, attrname, capacity, values, [](const atom *a) { return atom_getfloat(a); });
}

// Copies symbol pointers only; symbols are interned, so the caller has nothing to free.
qlong object_attr_getsym_array(void *x, symbol *attrname, qlong capacity, symbol **values) {
    return get_array(x, attrname, capacity, values, [](const atom *a) { return atom_getsym(a); });
}

qerr object_attr_setlong_array(void *x, symbol *attrname, qlong count, const qlong *values) {
    return set_array(x, attrname, count, values, [](atom *a, qlong v) { atom_setlong(a, v); });
}

// The bytes are unsigned, so 255 is stored as 255 and not as -1, unlike in object_attr_setchar.
qerr object_attr_setchar_array(void *x, symbol *attrname, qlong count, const uint8_t *values) {
    return set_array(x, attrname, count, values, [](atom *a, uint8_t v) { atom_setlong(a, v); });
}

// Widening to double is exact but shows the float's rounding: 0.1f is stored as about 0.100000001.
qerr object_attr_setfloat_array(void *x, symbol *attrname, qlong count, const float *values) {
    return set_array(x, attrname, count, values, [](atom *a, float v) { atom_setfloat(a, v); });
}

qerr object_attr_setdouble_array(void *x, symbol *attrname, qlong count, const double *values) {
    return set_array(x, attrname, count, values, [](atom *a, double v) { atom_setfloat(a, v); });
}

qerr object_attr_setsym_array(void *x, symbol *attrname, qlong count, symbol *const *values) {
    return set_array(x, attrname, count, values, [](atom *a, symbol *v) { atom_setsym(a, v); });
}

} // extern "C"
