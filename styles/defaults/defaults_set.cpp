/*
** styles/defaults/defaults_set.cpp
** Setting a default: the store's clients hear of it before the value
** changes, so that objects still holding the old value can follow; an
** update transaction gathers changes per attribute (first old value, last
** new one) and announces them once.
*/
#include "styles/defaults/defaults_store.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "styles/defaults/default_changes.h"

#include <cstring>

namespace {

// Writes a new value into a definition and tells the store's clients while the old value still
// stands. Outside a transaction a set sends its own "defaultvaluechanged"; between begin and end
// it is merged into a two-level table, class name then attribute name, held in the store record.
// The end call sends one "defaultupdatetransaction" without data, and while it is delivered a
// client can call the apply function to bring one object up to date. The table is freed once that
// notification returns.
constexpr qlong kClassSlots = 13;

t_defaults *record(object *store) { return reinterpret_cast<t_defaults *>(store); }

// Null stands for an empty list as well as a failed allocation. The caller frees the result with
// sysmem_freeptr.
atom *copy_atoms(qlong count, const atom *atoms) {
    if (count <= 0 || !atoms)
        return nullptr;
    auto *out = static_cast<atom *>(sysmem_newptr(count * qlong(sizeof(atom))));
    if (out)
        std::memcpy(out, atoms, size_t(count) * sizeof(atom));
    return out;
}

// One memory block: the record, then its old and new atoms.
t_defaultchange *copy_change(const t_defaultchange &c, qlong newcount, const atom *newatoms) {
    // A count without a pointer is taken as no atoms, so the block's size and the copies below
    // agree.
    const qlong oldn = c.oldcount > 0 && c.oldatoms ? c.oldcount : 0;
    const qlong newn = newcount > 0 && newatoms ? newcount : 0;
    // With 4 old and 4 new atoms the block is the record plus 8 atoms: old ones at 0 to 3, new
    // ones at 4 to 7. One free releases everything, as a table of raw memory needs.
    auto *x = static_cast<t_defaultchange *>(
        sysmem_newptr(qlong(sizeof(t_defaultchange)) + (oldn + newn) * qlong(sizeof(atom))));
    if (!x)
        return nullptr;
    *x = c;
    auto *atoms = reinterpret_cast<atom *>(x + 1);
    std::memcpy(atoms, c.oldatoms, size_t(oldn) * sizeof(atom));
    std::memcpy(atoms + oldn, newatoms, size_t(newn) * sizeof(atom));
    // The struct copy still carries the source's atom pointers, which may not outlive this call;
    // they are turned to the block's own atoms.
    x->oldcount = oldn;
    x->oldatoms = oldn ? atoms : nullptr;
    x->newcount = newn;
    x->newatoms = newn ? atoms + oldn : nullptr;
    return x;
}

bool holds_object(qlong argc, const atom *argv) {
    for (qlong i = 0; argv && i < argc; ++i)
        if (atom_gettype(argv + i) == ATOM_OBJ)
            return true;
    return false;
}

} // namespace

extern "C" {

// A refused set also returns QERR_NONE: the error is posted and the value stays as it was.
qerr defaults_attr_set(object *store, object *attr, qlong argc, atom *argv) {
    atom value;
    if (!store || !attr || !qor::defaults_value(attr, &value))
        return QERR_NONE;
    // A default is numbers and symbols. An object among the atoms belongs
    // to whoever handed it in (a dictionary read from a file frees its own
    // sub-dictionaries): kept here it would be freed twice.
    if (holds_object(argc, argv)) {
        auto *name = static_cast<symbol *>(object_method(attr, gensym("getname")));
        object_error(store, "defaults: %s takes numbers and symbols only",
                     name ? name->name : "?");
        return QERR_NONE;
    }
    qlong oldcount = 1;
    atom *oldatoms = &value;
    atom *held = nullptr;
    object *array = atom_gettype(&value) == ATOM_OBJ ? static_cast<object *>(atom_getobj(&value))
                                                     : nullptr;
    if (array) {
        oldcount = 0;
        object_method(array, gensym("getatoms"), &oldcount, &held);
        // The array's own storage changes below: the notification keeps a copy.
        oldatoms = copy_atoms(oldcount, held);
    }
    t_defaultchange change = {store,
                              oldcount,
                              oldatoms,
                              object_attr_getsym(attr, gensym("attrname")),
                              object_attr_getsym(attr, gensym("classname")),
                              argc,
                              argv,
                              static_cast<symbol *>(object_method(attr, gensym("getname")))};
    // Both branches run before the value is touched, so clients can still read the old default
    // from the store.
    if (record(store)->d_transaction)
        defaults_update_transaction_record(store, &change);
    else
        object_notify(store, gensym("defaultvaluechanged"), &change);
    // The array is changed in place and the definition keeps the same object. A plain default
    // takes the first atom alone, and an empty list leaves it as it is.
    if (array)
        object_method(array, gensym("setatoms"), argc, argv);
    else if (argc > 0 && argv)
        object_attr_setvalueof(attr, gensym("value"), 1, argv);
    // Only an array's old atoms were allocated; otherwise oldatoms points at the local value.
    if (array && oldatoms)
        sysmem_freeptr(oldatoms);
    // Sets in an object's or patcher's own store do not mark the global one. Peeking avoids
    // creating the global store just for this test.
    if (store == defaults_peekinstance())
        qor::defaults_markchanged();
    return QERR_NONE;
}

// Transactions are not counted: a second begin joins the open one and keeps its table, and the
// first end closes both.
void defaults_update_transaction_begin(object *store) {
    if (!store)
        return;
    t_defaults *x = record(store);
    x->d_transaction = 1;
    if (!x->d_transactions) {
        x->d_transactions = hashtab_new(0);
        if (x->d_transactions)
            hashtab_readonly(x->d_transactions, 1);
    }
}

void defaults_update_transaction_record(object *store, const t_defaultchange *change) {
    if (!store || !change || !change->classname || !change->attrname)
        return;
    t_defaults *x = record(store);
    if (!x->d_transactions)
        return;
    void *table = nullptr;
    if (hashtab_lookup(x->d_transactions, change->classname, &table) != QERR_NONE || !table) {
        table = hashtab_new(kClassSlots);
        if (!table)
            return;
        hashtab_readonly(static_cast<hashtab *>(table), 1);
        // The values are blocks from copy_change, not objects, so the table has to release them as
        // raw memory.
        hashtab_flags(static_cast<hashtab *>(table), HASHTAB_RAWMEMORY);
        hashtab_store(x->d_transactions, change->classname, table);
    }
    auto *classes = static_cast<hashtab *>(table);
    void *earlier = nullptr;
    t_defaultchange *made = nullptr;
    // A default set from 1 to 2 and then from 2 to 3 ends up as one record, 1 to 3.
    if (hashtab_lookup(classes, change->attrname, &earlier) == QERR_NONE && earlier) {
        // The first old value stays: the record spans the whole transaction.
        made = copy_change(*static_cast<t_defaultchange *>(earlier), change->newcount,
                           change->newatoms);
    } else {
        made = copy_change(*change, change->newcount, change->newatoms);
    }
    // The new block must be complete by now, since its old atoms were read from the block this
    // store releases.
    if (made)
        hashtab_store(classes, change->attrname, made); // frees the earlier block
}

void defaults_update_transaction_end(object *store) {
    if (!store)
        return;
    t_defaults *x = record(store);
    // Clients are told while the table still exists, because the apply function reads it; freeing
    // it first would leave them nothing to apply.
    object_notify(store, gensym("defaultupdatetransaction"), nullptr);
    if (x->d_transactions)
        object_free(x->d_transactions);
    x->d_transactions = nullptr;
    x->d_transaction = 0;
}

// Does nothing outside a transaction, or when no default of the object's class was recorded.
void defaults_update_transaction_object_apply(object *store, object *x) {
    if (!store || !x || !record(store)->d_transactions)
        return;
    void *table = nullptr;
    if (hashtab_lookup(record(store)->d_transactions, object_classname(x), &table) != QERR_NONE ||
        !table)
        return;
    qlong n = 0;
    symbol **names = nullptr;
    hashtab_getkeys(static_cast<hashtab *>(table), &n, &names);
    for (qlong i = 0; i < n; ++i) {
        void *change = nullptr;
        if (hashtab_lookup(static_cast<hashtab *>(table), names[i], &change) == QERR_NONE && change)
            defaults_setdefaultvalue(x, static_cast<t_defaultchange *>(change));
    }
    if (names)
        sysmem_freeptr(names);
}

} // extern "C"
