/*
** patcher/patchers/generated_patcher.cpp
** The patcher a window of the program generates for itself.
*/
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/boxtext.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace qor {

// Builds the program's own patchers, views and boxes by filling atoms or dictionaries and handing
// them to the general object makers. The patcher comes first, since boxes and views are made from
// it, and a view is let go with generated_view_free. Ownership differs by call: settings and box
// entries are given up by the caller, on failure too, while view options stay the caller's.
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
    // Put back whether or not a patcher was made, so the load in progress finds its own again.
    loading->thing = outer;
    object_free(settings);
    return p;
}

object *generated_locked_patcher_new(dictionary *settings) {
    object *p = generated_patcher_new(settings);
    if (!p)
        return nullptr;
    jpatcher_set_locked(p, 1);
    object_attr_setlong(p, gensym("enablehscroll"), 0);
    object_attr_setlong(p, gensym("enablevscroll"), 0);
    return p;
}

object *generated_view_new(object *patcher, const char *holder, dictionary *options, object *owner) {
    if (!patcher || !options)
        return nullptr;
    atom a[3];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(holder));
    atom_setobj(a + 2, options);
    auto *view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 3, a));
    if (view && owner)
        object_attr_setobj(view, gensym("owner"), owner);
    return view;
}

void generated_view_free(object *listener, object **view) {
    if (!view || !*view)
        return;
    object *going = *view;
    *view = nullptr;
    object_detach_byptr(listener, going);
    object_free(going);
}

object *generated_box_new(object *patcher, dictionary *box) {
    dictionary *wrapper = box ? dictionary_new() : nullptr;
    // Null for two reasons, no entries given or no wrapper made; only the second leaves entries to
    // free.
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
