/*
** core/containers/hashtab_class.cpp — the classes "hashtab" and "hashtab_entry": the
** table's operations are also messages (argument type cant).
*/
#include "core/classes/class_record.h"
#include "core/containers/container_classes.h"

#include "qor/hashtab.h"

namespace {
// Creates the class records of hash tables and their entries and binds the table operations to
// message names. hashtab_initclass makes both records, publishes them in these two pointers, and
// only then adds methods. The accessors hand the pointers to the constructors of tables and
// entries.
qorclass *s_hashtab_class;
qorclass *s_entry_class;
} // namespace

// Unlike atomarray_class, this does not create the class on demand: hashtab_new passes the result
// straight to object_alloc, so hashtab_initclass must have run first.
qorclass *qor::hashtab_class() { return s_hashtab_class; }
qorclass *qor::hashtab_entry_class() { return s_entry_class; }

// Adding a method stores a method object in a table, which needs both
// classes: both records are made and published before any method goes in.
static void hashtab_addmethods(qorclass *c) {
    using qor::as_method;
    const struct {
        method fn;
        const char *selector;
    } messages[] = {
        {as_method(method_true), "class_hashtab"},
        {as_method(hashtab_store), "store"},
        {as_method(hashtab_lookup), "lookup"},
        {as_method(hashtab_delete), "delete"},
        {as_method(hashtab_clear), "clear"},
        {as_method(hashtab_chuckkey), "chuckkey"},
        {as_method(hashtab_chuck), "chuck"},
        {as_method(hashtab_getsize), "getsize"},
        {as_method(hashtab_print), "print"},
        {as_method(hashtab_findfirst), "findfirst"},
        {as_method(hashtab_methodall), "methodall"},
        {as_method(hashtab_funall), "funall"},
        {as_method(hashtab_funall_sorted), "funall_sorted"},
        {as_method(hashtab_objfunall), "objfunall"},
        {as_method(hashtab_getkeys), "getkeys"},
        {as_method(hashtab_readonly), "readonly"},
        {as_method(hashtab_flags), "flags"},
        {as_method(hashtab_getflags), "getflags"},
        {as_method(hashtab_storeflags), "storeflags"},
        {as_method(hashtab_lookupflags), "lookupflags"},
        {as_method(hashtab_lookupentry), "lookupentry"},
        {as_method(hashtab_keyflags), "keyflags"},
        {as_method(hashtab_getkeyflags), "getkeyflags"},
        {as_method(hashtab_tolinklist), "tolinklist"},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.selector, ATOM_CANT, 0);
}

extern "C" void hashtab_initclass(void) {
    using qor::as_method;
    // A second call changes nothing once both records exist.
    if (s_hashtab_class)
        return;
    qorclass *table = class_new("hashtab", as_method(hashtab_new), as_method(hashtab_free),
                                sizeof(hashtab), nullptr, ATOM_CANT, 0);
    if (!table)
        return;
    qorclass *entry =
        class_new("hashtab_entry", as_method(hashtab_entry_new), as_method(hashtab_entry_free),
                  sizeof(hashtab_entry), nullptr, ATOM_CANT, 0);
    if (!entry) {
        // The pointers are still null here, so giving the table record back leaves no half-made
        // pair, and a later call starts again from the beginning.
        class_free(table);
        return;
    }
    // Both constructors set every field.
    table->c_flags |= CLASS_FLAG_NO_ZERO_FILL;
    entry->c_flags |= CLASS_FLAG_NO_ZERO_FILL;
    // Both pointers are set before the first class_addmethod below, which may itself need to make
    // a table and its entries.
    s_hashtab_class = table;
    s_entry_class = entry;
    hashtab_addmethods(table);
    // An entry takes only these two messages, and both act on the value it holds rather than on
    // the entry.
    class_addmethod(entry, as_method(hashtab_entry_forward), "forward", ATOM_CANT, 0);
    class_addmethod(entry, as_method(hashtab_entry_objfun), "objfun", ATOM_CANT, 0);
}
