/*
** core/attributes/attr_value.cpp
** The "attribute" class: an attribute that holds its value itself, in a
** block of count values guarded by its own mutex, so that readers never
** see a half-written value.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/subclass.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdint>

namespace qor {
namespace {

// Defines the nobox class "attribute", whose objects keep their values packed one after another in
// storage, each taking the stride its type implies. attribute_new makes one zeroed value, the
// default getter and setter move values between the block and atoms, and resizing, retyping or
// cloning makes a block to fit. Storage, count and type depend on each other, so the methods that
// change them on a live attribute hold its lock throughout. When a resize, retype or set cannot
// get its block, the count drops to 0 to match.
qorclass *value_class = nullptr;

AttrValue *record(object *attr) { return reinterpret_cast<AttrValue *>(attr); }

// The stride of the stored values; a type that cannot be stored has none.
qlong stride_of(const AttrValue *a) { return value_size(value_kind(a->a.a_type, true)); }

ValueKind kind_of(const AttrValue *a) { return value_kind(a->a.a_type, false); }

// Holds the attribute's mutex for a scope, so that early returns release it too. The mutex must
// already exist, which is why attribute_new and value_clone return no object without one.
class Locked {
public:
    explicit Locked(AttrValue *a) : a_(a) { systhread_mutex_lock(a_->lock); }
    ~Locked() { systhread_mutex_unlock(a_->lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    AttrValue *a_;
};

// Bytes for count values of the stride, or -1 when that overflows.
qlong storage_bytes(qlong count, qlong stride) {
    // A stride of 0 skips the division and gives 0 bytes, so an unknown type can have a count but
    // no block. Three float64 values give 3 * 8 = 24.
    if (count < 0 || (stride > 0 && count > INT64_MAX / stride))
        return -1;
    return count * stride;
}

// Also runs on an object whose setup stopped halfway, through object_free in attribute_new and
// value_clone, so lock may be null here.
void value_free(AttrValue *a) {
    attr_object_delete(&a->a.a_ob);
    sysmem_freeptr(a->storage);
    a->storage = nullptr;
    if (a->lock)
        systhread_mutex_free(a->lock);
    a->lock = nullptr;
}

qlong value_getsize(AttrValue *a) {
    Locked hold(a);
    return a->count;
}

qerr value_resize(AttrValue *a, qlong count) {
    if (count < 0)
        return QERR_BADARG;
    Locked hold(a);
    if (count == a->count)
        return QERR_NONE;
    qlong bytes = storage_bytes(count, stride_of(a));
    if (bytes < 0)
        return QERR_OUTOFMEM;
    a->storage = static_cast<char *>(sysmem_resizeptrclear(a->storage, bytes));
    // Zero bytes counts as success even with a null block, as when count is 0 or the type has no
    // size. Otherwise a null block means the resize failed and the old values are gone.
    a->count = a->storage || bytes == 0 ? count : 0;
    return a->count == count ? QERR_NONE : QERR_OUTOFMEM;
}

// Retyping converts what is stored, so that the block always holds count
// values of the current type's size.
qerr value_settype(AttrValue *a, symbol *type) {
    // Normalised first, so that a null or empty type compares equal to atom in the shortcut below.
    type = type_or_atom(type);
    Locked hold(a);
    if (type == a->a.a_type)
        return QERR_NONE;
    const qlong count = a->count;
    const ValueKind from = kind_of(a);
    const qlong from_stride = stride_of(a);
    atom local[16];
    atom *values = atom_dynamic_start(local, 16, count);
    if (count > 0 && !values)
        return QERR_OUTOFMEM;
    // Everything is read out before a_type changes, because kind_of and stride_of work from the
    // current type. Three long values take 24 bytes here and, retyped to float32, go back into 12.
    for (qlong i = 0; i < count; i++)
        value_read(from, a->storage + i * from_stride, &values[i]);
    a->a.a_type = type;
    const qlong to_stride = stride_of(a);
    const qlong bytes = storage_bytes(count, to_stride);
    qerr result = QERR_NONE;
    sysmem_freeptr(a->storage);
    a->storage = bytes > 0 ? static_cast<char *>(sysmem_newptrclear(bytes)) : nullptr;
    // The old block is freed and the type already changed, so a failure here leaves an empty
    // attribute of the new type.
    if (bytes > 0 && !a->storage) {
        a->count = 0;
        result = QERR_OUTOFMEM;
    } else {
        for (qlong i = 0; i < count; i++)
            value_write(kind_of(a), a->storage + i * to_stride, &values[i]);
    }
    atom_dynamic_end(local, values);
    return result;
}

object *value_clone(AttrValue *a) {
    auto copy = static_cast<AttrValue *>(object_clone_generic(&a->a.a_ob));
    if (!copy)
        return nullptr;
    // The byte copy shares what the original owns until it has its own.
    copy->storage = nullptr;
    // Like storage, this must be null before any step that can fail: object_free on the copy runs
    // value_free, which would otherwise free the original's mutex.
    copy->lock = nullptr;
    copy->a.a_getfilter = copy->a.a_setfilter = nullptr;
    {
        Locked hold(a);
        qlong bytes = sysmem_ptrsize(a->storage);
        if (bytes > 0) {
            copy->storage = static_cast<char *>(sysmem_newptr(bytes));
            if (copy->storage)
                sysmem_copyptr(a->storage, copy->storage, bytes);
            else
                copy->count = 0;
        }
    }
    if (systhread_mutex_new(&copy->lock, 0) != QERR_NONE) {
        copy->lock = nullptr;
        object_free(copy);
        return nullptr;
    }
    attr_object_clone(&a->a.a_ob, &copy->a.a_ob);
    return &copy->a.a_ob;
}

void *value_get_default(AttrValue *) {
    return reinterpret_cast<void *>(as_method(attribute_method_get));
}

void *value_set_default(AttrValue *) {
    return reinterpret_cast<void *>(as_method(attribute_method_set));
}

} // namespace

void attr_value_initclass() {
    qorclass *c = class_new("attribute", as_method(attribute_new), as_method(value_free),
                            sizeof(AttrValue), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    attr_setup_class(c);
    class_addmethod(c, as_method(value_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(c, as_method(value_resize), "size", ATOM_CANT, 0);
    class_addmethod(c, as_method(value_settype), "settype", ATOM_CANT, 0);
    class_addmethod(c, as_method(value_clone), "object_clone", ATOM_CANT, 0);
    class_addmethod(c, as_method(value_get_default), "get_default", ATOM_CANT, 0);
    class_addmethod(c, as_method(value_set_default), "set_default", ATOM_CANT, 0);
    class_register(attr_syms().nobox, c);
    value_class = c;
}

} // namespace qor

using namespace qor;

extern "C" {

object *attribute_new(symbol *name, symbol *type, qlong flags, method getter, method setter) {
    auto a = static_cast<AttrValue *>(object_alloc(value_class));
    if (!a)
        return nullptr;
    attr_object_setup(&a->a.a_ob, name, type, flags,
                      getter ? getter : as_method(attribute_method_get),
                      setter ? setter : as_method(attribute_method_set));
    // A type with no size gets no block, only a posted message, and its single value then reads as
    // the long 0.
    if (qlong bytes = attribute_sizeof(a->a.a_type))
        a->storage = static_cast<char *>(sysmem_newptrclear(bytes));
    a->count = 1;
    if (systhread_mutex_new(&a->lock, 0) != QERR_NONE) {
        a->lock = nullptr;
        object_free(a);
        return nullptr;
    }
    return &a->a.a_ob;
}

// When *argc is above 0 and *argv is set, the caller's array is filled. Otherwise a new array is
// returned, which the caller frees with sysmem_freeptr.
qerr attribute_method_get(void *, object *attr, qlong *argc, atom **argv) {
    AttrValue *a = record(attr);
    if (!a || !argc || !argv)
        return QERR_BADARG;
    Locked hold(a);
    const bool callers = *argc > 0 && *argv;
    if (a->count == 0 || (stride_of(a) > 0 && !a->storage)) {
        *argc = 0;
        if (!callers)
            *argv = nullptr;
        return QERR_NONE;
    }
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, a->count, &capacity);
    if (!out) {
        *argc = 0;
        return QERR_OUTOFMEM;
    }
    // A short caller array gets just the first values: 5 stored and 2 slots gives 2, still with
    // QERR_NONE.
    const qlong n = std::min(a->count, capacity);
    const qlong stride = stride_of(a);
    for (qlong i = 0; i < n; i++)
        value_read(kind_of(a), a->storage + i * stride, &out[i]);
    *argv = out;
    *argc = n;
    return QERR_NONE;
}

// The atoms passed in decide the count: setting 3 on an attribute that holds 1 makes it hold 3.
// Passing none empties it and frees the block.
qerr attribute_method_set(void *, object *attr, qlong argc, atom *argv) {
    AttrValue *a = record(attr);
    if (!a)
        return QERR_BADARG;
    Locked hold(a);
    if (argc <= 0 || !argv) {
        sysmem_freeptr(a->storage);
        a->storage = nullptr;
        a->count = 0;
        return QERR_NONE;
    }
    const qlong stride = stride_of(a);
    if (argc != a->count) {
        const qlong bytes = storage_bytes(argc, attribute_sizeof(a->a.a_type));
        if (bytes < 0) {
            sysmem_freeptr(a->storage);
            a->storage = nullptr;
            a->count = 0;
            return QERR_OUTOFMEM;
        }
        // A failed resize has already let the old block go.
        a->storage = static_cast<char *>(sysmem_resizeptr(a->storage, bytes));
        if (bytes > 0 && !a->storage) {
            a->count = 0;
            return QERR_OUTOFMEM;
        }
        a->count = argc;
    }
    for (qlong i = 0; i < argc && a->storage; i++)
        value_write(kind_of(a), a->storage + i * stride, &argv[i]);
    return QERR_NONE;
}

} // extern "C"
