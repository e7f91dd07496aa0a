/*
** core/containers/atomarray.cpp — the atom array's storage: exactly as many atoms as
** it counts, reallocated on every change of size; setting, reading,
** adding, removing and moving atoms.
*/
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// Keeps a counted block of atoms that grows or shrinks through a fresh block or through resize,
// with the count brought up to date once the atoms are in place. Copies allow overlapping ranges,
// and the growing operations cope with atoms that come from the array's own storage.
// atomarray_getatoms lends that storage itself, so a later change of size can leave the pointer
// dangling. Objects held in atoms are freed only with the array, and only when the owning flag is
// set.
atom *new_atoms(qlong count) {
    if (count <= 0 || count > INT64_MAX / static_cast<qlong>(sizeof(atom)))
        return nullptr;
    return static_cast<atom *>(sysmem_newptr(count * static_cast<qlong>(sizeof(atom))));
}

// Overlap is expected: inserting, removing and shifting all move atoms within one block. A count
// of zero touches neither pointer, so both may be null.
void copy_atoms(atom *dst, const atom *src, qlong count) {
    if (count > 0)
        std::memmove(dst, src, static_cast<size_t>(count) * sizeof(atom));
}

bool inside(const atomarray *x, const atom *p) {
    return x->a_atoms && p >= x->a_atoms && p < x->a_atoms + x->a_count;
}

// Resizes the storage to exactly `count` atoms; false (nothing changed)
// when memory runs out.
bool resize(atomarray *x, qlong count) {
    if (count <= 0) {
        sysmem_freeptr(x->a_atoms);
        x->a_atoms = nullptr;
        x->a_count = 0;
        return true;
    }
    // Dividing the limit instead of multiplying the count keeps the byte size below from
    // overflowing.
    if (count > INT64_MAX / static_cast<qlong>(sizeof(atom)))
        return false;
    void *grown = x->a_atoms
                      ? sysmem_resizeptr(x->a_atoms, count * static_cast<qlong>(sizeof(atom)))
                      : sysmem_newptr(count * static_cast<qlong>(sizeof(atom)));
    if (!grown)
        return false;
    // a_count is left alone here; a caller that grows still needs the old count to know where the
    // new atoms go.
    x->a_atoms = static_cast<atom *>(grown);
    return true;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

atomarray *atomarray_new(qlong count, const atom *atoms) {
    auto *x = static_cast<atomarray *>(object_alloc(atomarray_class()));
    if (!x)
        return nullptr;
    x->a_count = 0;
    x->a_atoms = nullptr;
    x->a_flags = 0;
    // When this block cannot be had the caller still gets an array, but an empty one.
    if (count > 0 && atoms && (x->a_atoms = new_atoms(count))) {
        copy_atoms(x->a_atoms, atoms, count);
        x->a_count = count;
    }
    return x;
}

void atomarray_free(atomarray *x) {
    if (!x)
        return;
    if (x->a_flags & ATOMARRAY_OWNS_OBJECTS)
        for (qlong i = 0; i < x->a_count; i++)
            if (x->a_atoms[i].a_type == ATOM_OBJ && x->a_atoms[i].a_w.w_obj)
                object_free(x->a_atoms[i].a_w.w_obj);
    sysmem_freeptr(x->a_atoms);
    x->a_atoms = nullptr;
    x->a_count = 0;
}

qerr atomarray_setatoms(atomarray *x, qlong count, const atom *atoms) {
    if (!x)
        return QERR_GENERIC;
    // A count of zero or less empties the array and also answers QERR_GENERIC, whereas null atoms
    // with a positive count leave it as it was.
    if (count <= 0) {
        atomarray_clear(x);
        return QERR_GENERIC;
    }
    if (!atoms)
        return QERR_GENERIC;
    if (count == x->a_count) {
        copy_atoms(x->a_atoms, atoms, count);
        return 0;
    }
    // The new storage is filled before the old goes: the atoms may be the
    // array's own.
    atom *storage = new_atoms(count);
    if (!storage) {
        atomarray_clear(x);
        return QERR_GENERIC;
    }
    copy_atoms(storage, atoms, count);
    sysmem_freeptr(x->a_atoms);
    x->a_atoms = storage;
    x->a_count = count;
    return 0;
}

qerr atomarray_setatoms64(atomarray *x, qlong count, const atom *atoms) {
    return atomarray_setatoms(x, count, atoms);
}

qerr atomarray_getatoms(atomarray *x, qlong *count, atom **atoms) {
    if (!x || !count || !atoms)
        return QERR_GENERIC;
    *count = x->a_count;
    *atoms = x->a_atoms;
    return 0;
}

qerr atomarray_getatoms64(atomarray *x, qlong *count, atom **atoms) {
    return atomarray_getatoms(x, count, atoms);
}

qerr atomarray_copyatoms(atomarray *x, qlong *count, atom **atoms) {
    if (!x || !count || !atoms)
        return QERR_GENERIC;
    return copyatoms(x->a_count, x->a_atoms, count, atoms);
}

qerr atomarray_getindex(atomarray *x, qlong index, atom *value) {
    if (!x || !value || index < 0 || index >= x->a_count)
        return QERR_GENERIC;
    *value = x->a_atoms[index];
    return 0;
}

qerr atomarray_setindex(atomarray *x, qlong index, const atom *value) {
    if (!x || !value || index < 0 || index >= x->a_count)
        return QERR_GENERIC;
    x->a_atoms[index] = *value;
    return 0;
}

qlong atomarray_getsize(atomarray *x) { return x ? x->a_count : 0; }

atomarray *atomarray_duplicate(atomarray *x) {
    // The copy starts with flags 0, so it does not own the objects its atoms share with x.
    return x ? atomarray_new(x->a_count, x->a_atoms) : nullptr;
}

qerr atomarray_appendatom(atomarray *x, const atom *value) {
    return atomarray_appendatoms(x, 1, value);
}

qerr atomarray_appendatoms(atomarray *x, qlong count, const atom *atoms) {
    if (!x || count <= 0 || !atoms)
        return QERR_GENERIC;
    if (x->a_count == 0)
        return atomarray_setatoms(x, count, atoms);
    // Checks the new total without adding, since the sum could itself overflow.
    if (count > INT64_MAX / static_cast<qlong>(sizeof(atom)) - x->a_count)
        return QERR_GENERIC;
    // Atoms of the array itself are found again after the storage moves.
    qlong own = inside(x, atoms) ? atoms - x->a_atoms : -1;
    qlong before = x->a_count;
    if (!resize(x, before + count))
        return QERR_GENERIC;
    // With 3 atoms and a pointer to the second, own is 1: appending 2 copies indices 1 and 2 into
    // 3 and 4, and the count becomes 5.
    copy_atoms(x->a_atoms + before, own >= 0 ? x->a_atoms + own : atoms, count);
    x->a_count = before + count;
    return 0;
}

qerr atomarray_insertatom(atomarray *x, const atom *value) {
    if (!x || !value)
        return QERR_GENERIC;
    if (x->a_count == 0)
        return atomarray_setatoms(x, 1, value);
    // Taken before the resize, which may move the storage that value points into.
    atom first = *value;
    if (!resize(x, x->a_count + 1))
        return QERR_GENERIC;
    copy_atoms(x->a_atoms + 1, x->a_atoms, x->a_count);
    x->a_atoms[0] = first;
    x->a_count++;
    return 0;
}

qerr atomarray_chuckindex(atomarray *x, qlong index) {
    if (!x || index < 0 || index >= x->a_count)
        return QERR_GENERIC;
    // Removing index 1 of 4 moves 4 - 1 - 1 = 2 atoms down; removing the last one moves none.
    copy_atoms(x->a_atoms + index, x->a_atoms + index + 1, x->a_count - index - 1);
    qlong count = x->a_count - 1;
    resize(x, count); // a shrink that fails keeps the atoms where they are
    x->a_count = count;
    return 0;
}

// Moves the tail one place by the sign of direction and leaves the count alone. For a b c d at
// index 1, a negative direction gives a c d d and a positive one a b b c, losing d.
qerr atomarray_shift(atomarray *x, qlong index, qlong direction) {
    if (!x || index < 0 || index >= x->a_count || direction == 0)
        return 0;
    if (direction < 0)
        copy_atoms(x->a_atoms + index, x->a_atoms + index + 1, x->a_count - index - 1);
    else
        copy_atoms(x->a_atoms + index + 1, x->a_atoms + index, x->a_count - index - 1);
    return 0;
}

void atomarray_clear(atomarray *x) {
    if (!x)
        return;
    sysmem_freeptr(x->a_atoms);
    x->a_atoms = nullptr;
    x->a_count = 0;
}

// fn gets a pointer into the storage and may change the atom in place. If it removes that atom,
// the next one moves into the same index and is not visited.
void atomarray_funall(atomarray *x, atomarray_fun fn, void *data) {
    if (!x || !fn)
        return;
    // The count is read again each time: fn may shorten the array.
    for (qlong i = 0; i < x->a_count; i++)
        fn(x->a_atoms + i, data);
}

// Replaces the whole flag word; flags set earlier are not kept.
void atomarray_flags(atomarray *x, qlong flags) {
    if (x)
        x->a_flags = flags;
}

qlong atomarray_getflags(atomarray *x) { return x ? x->a_flags : 0; }

} // extern "C"
