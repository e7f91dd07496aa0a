/*
** browser/results/selection_atoms.h
** A view's selected places as the "selected" attribute's atoms, and back:
** one number a selected place, in order; anything not a number is left out.
*/
#pragma once

#include "core/attributes/attr_internal.h"

#include "qor/atom.h"
#include "qor/types.h"

#include <juce_core/juce_core.h>

namespace qor::results {

inline qerr selection_to_atoms(const juce::SparseSet<int> &places, qlong *argc, atom **argv) {
    const qlong n = places.size();
    qlong capacity = 0;
    atom *out = qor::result_atoms(argc, argv, n > 0 ? n : 1, &capacity);
    if (!out || capacity < (n > 0 ? n : 1))
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < n; i++)
        atom_setlong(out + i, places[int(i)]);
    *argc = n;
    *argv = out;
    return QERR_NONE;
}

inline juce::SparseSet<int> selection_from_atoms(qlong argc, const atom *argv) {
    juce::SparseSet<int> places;
    for (qlong i = 0; argv && i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_LONG || atom_gettype(argv + i) == ATOM_FLOAT)
            places.addRange(juce::Range<int>::withStartAndLength(int(atom_getlong(argv + i)), 1));
    return places;
}

} // namespace qor::results
