/*
** core/symbols/atom_lists.cpp
** Atom lists whose length is known only at run time: a caller's stack
** buffer when it is big enough, a memory block when not; and copying.
*/
#include "qor/atom.h"
#include "qor/sysmem.h"

#include <cstring>

extern "C" {

atom *atom_dynamic_start(atom *local, qlong capacity, qlong needed) {
    if (needed <= 0 || needed <= capacity)
        return local;
    if (needed > INT64_MAX / static_cast<qlong>(sizeof(atom)))
        return nullptr;
    return static_cast<atom *>(sysmem_newptr(needed * static_cast<qlong>(sizeof(atom))));
}

void atom_dynamic_end(atom *local, atom *list) {
    if (list && list != local)
        sysmem_freeptr(list);
}

void atom_copy(qlong count, const atom *src, atom *dst) {
    if (count <= 0 || !src || !dst || src == dst)
        return;
    std::memmove(dst, src, static_cast<size_t>(count) * sizeof(atom));
}

} // extern "C"
