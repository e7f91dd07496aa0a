/*
** core/text/atom_text_results.cpp
** Result arrays of getters: the caller's array when it gives one (a count
** and a pointer, both non-zero), else a new array that the caller frees;
** and copying atoms into such an array, optionally cloning the objects.
*/
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// Settles whether a getter fills the caller's array or allocates one, and the entry points below
// all make that choice with this test. A caller wanting a new array must therefore zero the count
// or the pointer first, as leftover values pass for an array to write into. A new array's pointer
// is stored only once allocation has succeeded, and cloneatoms runs copyatoms first, then swaps
// objects in the copy.
bool caller_array(const qlong *count, atom *const *atoms) { return *count && *atoms; }

atom *new_atoms(qlong n) {
    // The division keeps the byte count below from overflowing a qlong.
    if (n <= 0 || n > INT64_MAX / static_cast<qlong>(sizeof(atom)))
        return nullptr;
    return static_cast<atom *>(sysmem_newptr(n * static_cast<qlong>(sizeof(atom))));
}

} // namespace
} // namespace qor

extern "C" {

qerr atom_alloc(qlong *count, atom **atoms, char *allocated) {
    if (!count || !atoms)
        return QERR_BADARG;
    if (qor::caller_array(count, atoms)) {
        if (allocated)
            *allocated = 0;
        return QERR_NONE;
    }
    atom *fresh = qor::new_atoms(1);
    if (!fresh)
        return QERR_OUTOFMEM;
    *atoms = fresh;
    *count = 1;
    if (allocated)
        *allocated = 1;
    return QERR_NONE;
}

qerr atom_alloc_array(qlong n, qlong *count, atom **atoms, char *allocated) {
    if (!count || !atoms || n < 0)
        return n < 0 ? QERR_GENERIC : QERR_BADARG;
    if (allocated)
        *allocated = 0;
    if (qor::caller_array(count, atoms)) {
        // Too small an array is refused with its count untouched, where copyatoms would cut the
        // copy instead.
        if (*count < n)
            return QERR_GENERIC;
        *count = n;
        return QERR_NONE;
    }
    // With n of 0 nothing is allocated and *atoms keeps its old value, so callers must go by the
    // count.
    if (n > 0) {
        atom *fresh = qor::new_atoms(n);
        if (!fresh)
            return QERR_OUTOFMEM;
        *atoms = fresh;
        if (allocated)
            *allocated = 1;
    }
    *count = n;
    return QERR_NONE;
}

qerr copyatoms(qlong n, const atom *src, qlong *count, atom **dst) {
    if (!count || !dst)
        return QERR_GENERIC;
    if (n < 0)
        n = 0;
    if (n > 0 && !src)
        return QERR_GENERIC;
    if (qor::caller_array(count, dst)) {
        // Asking for 10 atoms with room for 4 copies 4, sets the count to 4 and still succeeds.
        qlong copied = n < *count ? n : *count;
        // A negative count is non-zero and so gets this far; it copies nothing.
        if (copied < 0)
            copied = 0;
        atom_copy(copied, src, *dst);
        *count = copied;
        return QERR_NONE;
    }
    *count = 0;
    if (n == 0)
        return QERR_NONE;
    atom *fresh = qor::new_atoms(n);
    if (!fresh)
        return QERR_GENERIC;
    atom_copy(n, src, fresh);
    *dst = fresh;
    *count = n;
    return QERR_NONE;
}

qerr cloneatoms(qlong n, const atom *src, qlong *count, atom **dst) {
    qerr err = copyatoms(n, src, count, dst);
    if (err)
        return err;
    // Bounded by *count, not n, because copyatoms may have stored fewer.
    for (qlong i = 0; i < *count; i++) {
        atom &a = (*dst)[i];
        if (a.a_type != ATOM_OBJ || !a.a_w.w_obj)
            continue;
        void *clone = object_clone(a.a_w.w_obj);
        // Without a clone the atom keeps pointing at the source's object, which both arrays then
        // share.
        if (clone) {
            a.a_w.w_obj = static_cast<object *>(clone);
            continue;
        }
        symbol *name = object_classname(a.a_w.w_obj);
        cpost("cloneatoms: non-clonable object; class is %s",
              name && name->name ? name->name : "?");
    }
    return QERR_NONE;
}

} // extern "C"
