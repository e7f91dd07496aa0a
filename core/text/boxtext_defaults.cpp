/*
** core/text/boxtext_defaults.cpp
** Completing a box dictionary with the defaults of its class: the
** prototype the loading patcher overrides, else the class's own; for
** documents from before the modern interface, an attribute's legacy
** default wins over the prototype's value.
*/
#include "core/dictionaries/dictionary_internal.h"
#include "core/text/text_hooks.h"
#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qor {
namespace {

struct DefaultsSymbols {
    symbol *patcher, *getoverriddenprototype, *legacydefault, *dictionary;
};

const DefaultsSymbols &defaults_syms() {
    static const DefaultsSymbols s = {gensym("#P"), gensym("getoverriddenprototype"),
                                      gensym("legacydefault"), gensym("dictionary")};
    return s;
}

using Defaults = std::vector<std::pair<symbol *, atom>>;

// Copies key and value under the entry's lock. An object value is copied as a pointer only and
// still belongs to the source; store_default makes the clone.
qlong collect_default(dictionary_entry *e, void *data) {
    std::lock_guard<std::mutex> guard(entry_lock(e));
    static_cast<Defaults *>(data)->emplace_back(e->e_key, e->e_value);
    return 0;
}

dictionary *defaults_source(qorclass *c) {
    const DefaultsSymbols &k = defaults_syms();
    // The patcher is whatever "#P" is bound to at the moment. Its answer is used only if it really
    // is a dictionary; in all other cases the class's own prototype serves.
    if (object *patcher = k.patcher->thing) {
        void *overridden = object_method(patcher, k.getoverriddenprototype, c);
        if (overridden && object_classname_compare(overridden, k.dictionary))
            return static_cast<dictionary *>(overridden);
    }
    return dictionary_prototypefromclass(c);
}

// Stores one default: objects as clones the dictionary owns.
void store_default(dictionary *d, symbol *key, const atom &value) {
    if (value.a_type != ATOM_OBJ) {
        dictionary_appendatom_flags(d, key, &value, 0);
        return;
    }
    atom stored;
    // An object that is null or cannot be cloned is reported and then stored as a null object, so
    // the key exists in the dictionary all the same.
    atom_setobj(&stored, value.a_w.w_obj ? object_clone(value.a_w.w_obj) : nullptr);
    if (!stored.a_w.w_obj)
        cpost("dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s",
              key->name, value.a_w.w_obj ? object_classname(value.a_w.w_obj)->name : "<NULL>");
    dictionary_appendatom_flags(d, key, &stored, 0);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr dictionary_copyunique_defaults(dictionary *d, qorclass *c) {
    if (!d || !c)
        return QERR_GENERIC;
    dictionary *source = defaults_source(c);
    // If the dictionary is itself the source, it has nothing to gain from its own entries.
    if (!source || source == d)
        return QERR_NONE;
    Defaults defaults;
    // The defaults are gathered first and stored afterwards, so the walk over the source is
    // finished before object clones are made and entries appended.
    dictionary_funall(source, collect_default, &defaults);
    // Without the hook the document counts as modern, and the prototype's values are used as they
    // are.
    const bool legacy =
        text_hooks().document_modernui && text_hooks().document_modernui(nullptr) == 0;
    for (auto &[key, value] : defaults) {
        // Entries already in the dictionary win, so a default never overwrites what the box was
        // saved with.
        if (dictionary_hasentry(d, key))
            continue;
        qlong count = 0;
        atom *atoms = nullptr;
        atomarray *temporary = nullptr;
        // The prototype's value stands unless a legacy default with at least one atom is found.
        atom chosen = value;
        if (legacy &&
            class_attr_attr_getvalueof(c, key, defaults_syms().legacydefault, &count, &atoms) ==
                QERR_NONE &&
            count > 0 && atoms) {
            // One atom is stored as it is, while four, say, are wrapped in an atom array to make a
            // single value. If that array cannot be made, the prototype's value stays chosen.
            if (count == 1) {
                chosen = atoms[0];
            } else if ((temporary = atomarray_new(count, atoms))) {
                atom_setobj(&chosen, temporary);
            }
        }
        store_default(d, key, chosen);
        // The temporary array can go now, because store_default has put a clone of it into the
        // dictionary. Freeing it any earlier would leave chosen pointing at a dead object.
        if (temporary)
            object_free(temporary);
        sysmem_freeptr(atoms);
    }
    return QERR_NONE;
}

} // extern "C"
