/*
** core/attributes/attr_offset.cpp
** The "attr_offset" and "attr_offset_array" classes: attributes whose value
** lives inside the target object, one value at a byte offset, or an array
** of up to a maximum count whose current count may be a field of the
** target too. They own nothing of the target.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/subclass.h"

#include <algorithm>
#include <cstring>

namespace qor {
namespace {

// Gives attributes a value that is read from and written to the target object's own memory, at a
// byte offset kept in the attribute record. The class setup functions must run first, because the
// constructors allocate from the two class pointers set here. A constructor fills the record and
// falls back to the built-in getter or setter where the caller passes none. The accessors then
// turn the record's type symbol into a value kind and move values between atoms and the target.
// One record can serve many targets, so nothing about a particular target is stored in it.
qorclass *offset_class = nullptr;
qorclass *array_class = nullptr;

char *at(void *target, qlong offset) { return static_cast<char *>(target) + offset; }

template <typename Record> object *clone_record(Record *a) {
    auto copy = static_cast<Record *>(object_clone_generic(&a->a.a_ob));
    if (!copy)
        return nullptr;
    // Cleared before attr_object_clone completes the header, so that no filter pointer left by the
    // generic copy stays in the clone.
    copy->a.a_getfilter = copy->a.a_setfilter = nullptr;
    attr_object_clone(&a->a.a_ob, &copy->a.a_ob);
    return &copy->a.a_ob;
}

template <typename Record> void free_record(Record *a) { attr_object_delete(&a->a.a_ob); }

// "attr_offset"

qlong offset_getsize(AttrOffset *) { return 1; }
// Changes only where the attribute looks. Values already in a target are not moved, and the whole
// value must fit inside the target at the new offset.
qerr offset_setoffset(AttrOffset *a, qlong offset) {
    a->offset = offset;
    return QERR_NONE;
}
qlong offset_getoffset(AttrOffset *a) { return a->offset; }
// Answers the address of the built-in getter, not a value: the same function attr_offset_new uses
// when it is given no getter.
void *offset_get_default(AttrOffset *) {
    return reinterpret_cast<void *>(as_method(attr_offset_get));
}
void *offset_set_default(AttrOffset *) {
    return reinterpret_cast<void *>(as_method(attr_offset_set));
}

// "attr_offset_array"

qerr array_setoffset(AttrOffsetArray *a, qlong offset) {
    a->offset = offset;
    return QERR_NONE;
}
qlong array_getoffset(AttrOffsetArray *a) { return a->offset; }
qerr array_setoffsetcount(AttrOffsetArray *a, qlong offset) {
    a->countoffset = offset;
    return QERR_NONE;
}
qlong array_getoffsetcount(AttrOffsetArray *a) { return a->countoffset; }
qerr array_setsize(AttrOffsetArray *a, qlong maximum) {
    // A negative maximum becomes 0. std::clamp in array_current and in the setter needs an upper
    // bound that is not below its lower bound of 0.
    a->maximum = std::max<qlong>(maximum, 0);
    return QERR_NONE;
}
// Reports the capacity, not the number of values a target holds now; that number needs a target
// and comes from array_current.
qlong array_getsize(AttrOffsetArray *a) { return a->maximum; }
void *array_get_default(AttrOffsetArray *) {
    return reinterpret_cast<void *>(as_method(attr_offset_array_get));
}
void *array_set_default(AttrOffsetArray *) {
    return reinterpret_cast<void *>(as_method(attr_offset_array_set));
}

// The values the target holds now; a count field outside 0..maximum is
// taken as far as it can be without leaving the array.
qlong array_current(AttrOffsetArray *a, void *target) {
    if (!a->countoffset)
        return a->maximum;
    qlong count = 0;
    // The field is copied as a whole qlong, so the target must keep its count in that type. With a
    // maximum of 8, a field of 12 counts as 8 and one of -3 as 0.
    std::memcpy(&count, at(target, a->countoffset), sizeof count);
    return std::clamp<qlong>(count, 0, a->maximum);
}

qorclass *make_class(const char *name, method mnew, method mfree, qlong size) {
    qorclass *c = class_new(name, mnew, mfree, size, nullptr, ATOM_CANT, 0);
    if (c)
        attr_setup_class(c);
    return c;
}

} // namespace

void attr_offset_initclass() {
    qorclass *c = make_class("attr_offset", as_method(attr_offset_new),
                             as_method(free_record<AttrOffset>), sizeof(AttrOffset));
    if (!c)
        return;
    class_addmethod(c, as_method(offset_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(c, as_method(offset_setoffset), "offset", ATOM_CANT, 0);
    class_addmethod(c, as_method(offset_getoffset), "getoffset", ATOM_CANT, 0);
    class_addmethod(c, as_method(clone_record<AttrOffset>), "object_clone", ATOM_CANT, 0);
    class_addmethod(c, as_method(offset_get_default), "get_default", ATOM_CANT, 0);
    class_addmethod(c, as_method(offset_set_default), "set_default", ATOM_CANT, 0);
    class_register(attr_syms().nobox, c);
    // Set only once the methods are in place; if the class could not be made, the pointer stays
    // null.
    offset_class = c;
}

void attr_offset_array_initclass() {
    qorclass *c = make_class("attr_offset_array", as_method(attr_offset_array_new),
                             as_method(free_record<AttrOffsetArray>), sizeof(AttrOffsetArray));
    if (!c)
        return;
    class_addmethod(c, as_method(array_setoffset), "offset", ATOM_CANT, 0);
    class_addmethod(c, as_method(array_getoffset), "getoffset", ATOM_CANT, 0);
    class_addmethod(c, as_method(array_setoffsetcount), "offsetcount", ATOM_CANT, 0);
    class_addmethod(c, as_method(array_getoffsetcount), "getoffsetcount", ATOM_CANT, 0);
    class_addmethod(c, as_method(array_setsize), "size", ATOM_CANT, 0);
    class_addmethod(c, as_method(array_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(c, as_method(clone_record<AttrOffsetArray>), "object_clone", ATOM_CANT, 0);
    class_addmethod(c, as_method(array_get_default), "get_default", ATOM_CANT, 0);
    class_addmethod(c, as_method(array_set_default), "set_default", ATOM_CANT, 0);
    class_register(attr_syms().nobox, c);
    array_class = c;
}

} // namespace qor

using namespace qor;

extern "C" {

object *attr_offset_new(symbol *name, symbol *type, qlong flags, method getter, method setter,
                        qlong offset) {
    auto a = static_cast<AttrOffset *>(object_alloc(offset_class));
    if (!a)
        return nullptr;
    attr_object_setup(&a->a.a_ob, name, type, flags, getter ? getter : as_method(attr_offset_get),
                      setter ? setter : as_method(attr_offset_set));
    a->offset = offset;
    return &a->a.a_ob;
}

qerr attr_offset_get(void *target, object *attr, qlong *argc, atom **argv) {
    auto a = reinterpret_cast<AttrOffset *>(attr);
    if (!a || !argc || !argv)
        return QERR_BADARG;
    // A missing target is an error, but the count is still zeroed so that a caller who ignores the
    // result reads no atoms.
    if (!target) {
        *argc = 0;
        return QERR_BADARG;
    }
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, 1, &capacity);
    if (!out) {
        *argc = 0;
        return QERR_OUTOFMEM;
    }
    // A single value may be a "filepath", stored as a 16-bit id, hence the true; the setter must
    // pass the same flag so that both agree on the width.
    value_read(value_kind(a->a.a_type, true), at(target, a->offset), out);
    *argv = out;
    *argc = 1;
    return QERR_NONE;
}

qerr attr_offset_set(void *target, object *attr, qlong argc, atom *argv) {
    auto a = reinterpret_cast<AttrOffset *>(attr);
    // An empty list is refused and leaves the target unchanged, unlike in the array setter, where
    // it empties or clears the array. Atoms after the first are ignored.
    if (!a || !target || argc <= 0 || !argv)
        return QERR_BADARG;
    value_write(value_kind(a->a.a_type, true), at(target, a->offset), argv);
    return QERR_NONE;
}

object *attr_offset_array_new(symbol *name, symbol *type, qlong maximum, qlong flags, method getter,
                              method setter, qlong countoffset, qlong offset) {
    auto a = static_cast<AttrOffsetArray *>(object_alloc(array_class));
    if (!a)
        return nullptr;
    attr_object_setup(&a->a.a_ob, name, type, flags,
                      getter ? getter : as_method(attr_offset_array_get),
                      setter ? setter : as_method(attr_offset_array_set));
    a->offset = offset;
    a->maximum = std::max<qlong>(maximum, 0);
    a->countoffset = countoffset;
    return &a->a.a_ob;
}

qerr attr_offset_array_get(void *target, object *attr, qlong *argc, atom **argv) {
    auto a = reinterpret_cast<AttrOffsetArray *>(attr);
    if (!a || !argc || !argv)
        return QERR_BADARG;
    // Noted before *argc is overwritten. For an empty result the caller's own array pointer is
    // left in place, while a caller who expected a new array gets null.
    const bool callers = *argc > 0 && *argv;
    const qlong current = target ? array_current(a, target) : 0;
    if (current == 0) {
        *argc = 0;
        if (!callers)
            *argv = nullptr;
        return target ? QERR_NONE : QERR_BADARG;
    }
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, current, &capacity);
    if (!out) {
        *argc = 0;
        return QERR_OUTOFMEM;
    }
    // Here "filepath" is an unknown kind with size 0, so each element reads as integer 0 and the
    // setter writes no elements.
    const ValueKind kind = value_kind(a->a.a_type, false);
    const qlong stride = value_size(kind);
    // A caller's array may be shorter than the stored one: with 10 current values and room for 4
    // atoms, the first 4 are returned and *argc becomes 4.
    const qlong n = std::min(current, capacity);
    for (qlong i = 0; i < n; i++)
        value_read(kind, at(target, a->offset + i * stride), &out[i]);
    *argv = out;
    *argc = n;
    return QERR_NONE;
}

qerr attr_offset_array_set(void *target, object *attr, qlong argc, atom *argv) {
    auto a = reinterpret_cast<AttrOffsetArray *>(attr);
    if (!a || !target)
        return QERR_BADARG;
    // Values beyond the maximum are dropped, and a null argv counts as an empty list whatever argc
    // says.
    const qlong n = argv ? std::clamp<qlong>(argc, 0, a->maximum) : 0;
    const ValueKind kind = value_kind(a->a.a_type, false);
    const qlong stride = value_size(kind);
    for (qlong i = 0; i < n; i++)
        value_write(kind, at(target, a->offset + i * stride), &argv[i]);
    // With a count field, storing n is enough: elements past it keep their old bytes, but
    // array_current no longer reaches them. Without one the getter returns all elements, so the
    // rest must be cleared. For a maximum of 8, 3 new values and 4-byte elements, that is 20 bytes
    // starting 12 bytes after the offset.
    if (a->countoffset) {
        std::memcpy(at(target, a->countoffset), &n, sizeof n);
    } else if (kind != ValueKind::full_atom && a->maximum > n) {
        // Integer, float and pointer elements past the new values go to
        // zero; atom elements stay as they were.
        std::memset(at(target, a->offset + n * stride), 0, size_t((a->maximum - n) * stride));
    }
    return QERR_NONE;
}

} // extern "C"
