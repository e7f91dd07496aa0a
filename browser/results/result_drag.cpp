/*
** browser/results/result_drag.cpp
** The drag of several results at once.
*/
#include "browser/results/result_drag.h"

#include "browser/results/controller_questions.h"

#include "qor/jdrag.h"

namespace qor::results {

// Collects the object answered for each index into one drag descriptor and returns its text form.
// Indices without an object are skipped.
juce::String drag_description(object *asked, symbol *selector, const juce::SparseSet<int> &indices) {
    _jdrag *drag = nullptr;
    for (int i = 0; i < indices.size(); ++i) {
        object *o = nullptr;
        ask_object(asked, selector, qlong(indices[i]), &o);
        if (!o)
            continue;
        // Made only once an object has arrived, so a selection that yields none gives an empty
        // description.
        if (!drag)
            drag = jdrag_new();
        if (drag)
            jdrag_addsource(drag, o, nullptr);
    }
    const char *text = drag ? jdrag_tostring(drag) : nullptr;
    return juce::String::fromUTF8(text ? text : "");
}

} // namespace qor::results
