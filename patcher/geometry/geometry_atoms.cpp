/*
** patcher/geometry/geometry_atoms.cpp
** The atom-array helpers the callers of the geometric queries use to
** copy and size their candidate lists.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/sysmem.h"

#include <cstring>

extern "C" {

// Copies atom arrays and sizes them to a count, reporting bad arguments and failed allocations as
// an error. When *out is given it must already have room for argc atoms, since its size can't be
// checked.
qerr atom_copyargv(qlong argc, const atom *argv, atom **out) {
    if (!out || argc < 0 || (argc > 0 && !argv))
        return QERR_GENERIC;
    if (argc == 0)
        return QERR_NONE;
    if (!*out) {
        *out = static_cast<atom *>(sysmem_newptr(argc * qlong{sizeof(atom)}));
        if (!*out)
            return QERR_GENERIC;
    }
    std::memmove(*out, argv, static_cast<size_t>(argc) * sizeof(atom));
    return QERR_NONE;
}

qerr jpatcher_atomrealloc(qlong count, qlong *stored, atom **array) {
    if (!stored || !array || count < 0)
        return QERR_GENERIC;
    if (count == 0) {
        *stored = 0;
        return QERR_NONE;
    }
    // *stored must be the array's true length here, because a match skips the resize.
    if (*array && *stored == count)
        return QERR_NONE;
    // An array kept through a count of 0 is resized here, not replaced, so it does not leak.
    const qlong bytes = count * qlong{sizeof(atom)};
    auto *resized =
        static_cast<atom *>(*array ? sysmem_resizeptr(*array, bytes) : sysmem_newptr(bytes));
    if (!resized) {
        *stored = 0;
        return QERR_GENERIC;
    }
    *array = resized;
    *stored = count;
    return QERR_NONE;
}

} // extern "C"
