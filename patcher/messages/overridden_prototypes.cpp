/*
** patcher/messages/overridden_prototypes.cpp
** The prototypes a patcher overrides: the patcher's own object defaults
** make a prototype dictionary per name on first request, and the patcher
** keeps it under that name for every later box that asks.
*/
#include "patcher/messages/patcher_messages.h"

#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// The table owns no prototype: the defaults object that made one frees it.
hashtab *table_of(object *p) {
    void *found = nullptr;
    symbol *key = gensym("overriddenprototypes");
    if (object_obex_lookup(p, key, &found) == QERR_NONE && found)
        return static_cast<hashtab *>(found);
    hashtab *made = hashtab_new(0);
    if (!made)
        return nullptr;
    hashtab_flags(made, HASHTAB_REFERENCE);
    if (object_obex_store(p, key, made) != QERR_NONE) {
        object_free(made);
        return nullptr;
    }
    return made;
}

} // namespace

extern "C" dictionary *jpatcher_getoverriddenprototype(object *p, symbol *name) {
    void *defaults = nullptr;
    if (!p || !name || object_obex_lookup(p, gensym("defaults"), &defaults) != QERR_NONE ||
        !defaults)
        return nullptr;
    hashtab *table = table_of(p);
    if (!table)
        return nullptr;
    void *kept = nullptr;
    if (hashtab_lookup(table, name, &kept) == QERR_NONE && kept)
        return static_cast<dictionary *>(kept);
    auto *made = static_cast<dictionary *>(
        object_method(static_cast<object *>(defaults), gensym("createoverriddenprototype"), name));
    if (!made)
        return nullptr;
    dictionary_appendobject_flags(made, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
    hashtab_storeflags(table, name, made, HASHTAB_REFERENCE);
    return made;
}
