/*
** core/messaging/call_method.h
** Shared by the typed senders: atoms made from C values on the stack
** (or in one block for long arrays) and handed to a send function.
*/
#pragma once

#include "core/text/atom_format.h"
#include "qor/sysmem.h"

namespace qor {

/* Makes n atoms with fill(list, n) and returns send(n, list); the list
   lives on the stack up to kFormatScratchAtoms atoms. */
template <typename Fill, typename Send> qerr with_atoms(qlong n, Fill fill, Send send) {
    atom local[kFormatScratchAtoms];
    if (n < 0)
        n = 0;
    atom *list = atom_dynamic_start(local, kFormatScratchAtoms, n);
    if (!list)
        return QERR_OUTOFMEM;
    fill(list, n);
    qerr err = send(n, list);
    atom_dynamic_end(local, list);
    return err;
}

/* Atoms from an allocating source (the result-array rule with no array of
   the caller's): make(count, atoms) returns an error or fills them; they
   are freed after send(n, list). */
template <typename Make, typename Send> qerr with_made_atoms(Make make, Send send) {
    qlong n = 0;
    atom *list = nullptr;
    qerr err = make(&n, &list);
    if (!err)
        err = send(n, list);
    if (list)
        sysmem_freeptr(list);
    return err;
}

} // namespace qor
