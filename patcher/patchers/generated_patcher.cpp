/*
** patcher/patchers/generated_patcher.cpp
** The patcher a window of the program generates for itself.
*/
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/boxtext.h"
#include "qor/message.h"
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

object *generated_box_new(object *patcher, dictionary *box) {
    dictionary *wrapper = box ? dictionary_new() : nullptr;
    if (!wrapper) {
        if (box)
            object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(wrapper, gensym("box"), &box->d_ob);
    object *made = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return made;
}

void generated_put_floats(dictionary *d, const char *key, std::initializer_list<double> values) {
    atom a[8];
    long n = 0;
    for (double v : values)
        if (n < 8)
            atom_setfloat(a + n++, v);
    dictionary_appendatoms(d, gensym(key), n, a);
}

void generated_window_message(object *patcher, std::initializer_list<const char *> words) {
    atom a[4];
    long n = 0;
    for (const char *w : words)
        if (n < 4)
            atom_setsym(a + n++, gensym(w));
    object_method_typed(patcher, gensym("window"), n, a, nullptr);
}

} // namespace qor
