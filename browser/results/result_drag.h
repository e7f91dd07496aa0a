/*
** browser/results/result_drag.h
** The drag of several results at once: one shared drag descriptor whose
** sources are the objects asked for each result, in ascending order.
** The list and the grid both drag this way.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::results {

// Asks `selector` (index, object **) of `asked` for every index; the
// description of the descriptor made on the first object answered, empty
// when none answers one.
juce::String drag_description(object *asked, symbol *selector, const juce::SparseSet<int> &indices);

} // namespace qor::results
