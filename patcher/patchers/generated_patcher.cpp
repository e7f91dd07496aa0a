/*
** patcher/patchers/generated_patcher.cpp
** The patcher a window of the program generates for itself.
*/
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/symbol.h"

namespace qor {

object *generated_patcher_new(dictionary *settings) {
    if (!settings)
        return nullptr;
    atom a;
    atom_setobj(&a, settings);
    // A patcher made while "#P" names the one being loaded would become
    // its child.
    symbol *loading = gensym("#P");
    object *outer = loading->thing;
    loading->thing = nullptr;
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    loading->thing = outer;
    object_free(settings);
    return p;
}

} // namespace qor
