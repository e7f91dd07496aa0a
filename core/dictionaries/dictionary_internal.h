/*
** core/dictionaries/dictionary_internal.h
** What the dictionary files share: the classes, the symbols they compare
** against, the ownership rule for values, the lock that keeps table and
** order in step, and the one way readers reach an entry's value while its
** bucket is locked.
*/
#pragma once

#include "core/containers/hashtab_internal.h"
#include "core/containers/linklist_internal.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/stringobj.h"

#include <mutex>
#include <vector>

namespace qor {

struct DictionarySymbols {
    symbol *dictionary, *atomarray, *string, *entry_new, *prototype, *nobox, *empty;
};
const DictionarySymbols &dictionary_symbols();

qorclass *dictionary_class();
qorclass *dictionary_entry_class();
qorclass *atomarray_class();
qorclass *string_class();

// Live dictionaries, for the debug statistic "dictionary_instances".
qlong dictionary_instances();
void dictionary_count_instance(int delta);

// Whether p is a valid object whose class has that name.
bool object_is_named(const void *p, symbol *classname);

// An entry's flags that keep its object value alive when it leaves.
inline bool entry_holds_reference(qlong flags) {
    return flags & (DICTIONARY_ENTRY_REFERENCE | DICTIONARY_ENTRY_DATA);
}
// Whether an entry's value is an object the entry may look into (raw memory
// is not, whatever the atom's type says).
inline bool entry_value_is_object(const atom &value, qlong flags) {
    return value.a_type == ATOM_OBJ && value.a_w.w_obj && !(flags & DICTIONARY_ENTRY_RAWMEMORY);
}
// Lets a value go by the ownership rule.
void entry_release(const atom &value, qlong flags);

// Held while keys come and go, so that the table and the order list always
// hold the same entries; dictionaries in read-only mode take no lock.
class DictionaryEdit {
public:
    explicit DictionaryEdit(dictionary *d);
    ~DictionaryEdit();
    DictionaryEdit(const DictionaryEdit &) = delete;
    DictionaryEdit &operator=(const DictionaryEdit &) = delete;

private:
    systhread_mutex held;
};

bool dictionary_isreadonly(const dictionary *d);

// dictionary_new_hashsize, and with readonly the dictionary is in
// read-only mode from the start, as if dictionary_readonly had been
// called on it, for a maker that fills it on one thread.
dictionary *dictionary_make(qlong slotcount, bool readonly);

// Calls fn for every entry in order, as dictionary_funall does, for callers
// that only read. A read-only dictionary has no other thread to fear, so
// its order is walked straight down, without a walk record or the lock
// taken again at every step; any other goes through dictionary_funall.
// fn must not change the dictionary.
void dictionary_walk_reading(dictionary *d, dictionary_fun fn, void *data);

// A dictionary's table, with its look-up index (dictionary_index.h); freed
// with hashtab_chuck, since the table never owns the entries.
hashtab *dictionary_table_new(qlong slotcount);
void dictionary_table_free(hashtab *table);

// Objects set aside under a lock, let go after it is given back.
using Leftovers = std::vector<object *>;
void leftovers_free(Leftovers &objects);

// Turns "string" objects into symbols of their text, in the entry's value
// and among the atoms of an atom-array value (not in packed binary data). Objects the entry or the
// array owns go into `freed`; borrowed ones are only dropped.
void entry_strings_to_symbols(dictionary_entry *e, Leftovers &freed);

// Whether an atom array holds binary data as packed text (count, name,
// string); getters leave its string alone.
bool binarydata_is_packed(const atomarray *array);

// An entry's value and flags are read and changed only under its lock, so
// that two readers never both turn one string into a symbol (and free it
// twice) and no reader sees half a value. Never held while posting or
// freeing; never two at once. (The atom getters read plain values from
// the look-up index instead, dictionary_index.h, which every store and
// removal keeps in step.)
std::mutex &entry_lock(const dictionary_entry *e);

// Runs fn(entry) with the key's entry under its lock, with the bucket
// locked around it so that the entry cannot leave meanwhile; false when the
// key is absent. With convert, string values become symbols first. fn must
// not call back into the dictionary.
template <class Fn> bool dictionary_visit(dictionary *d, symbol *key, bool convert, Fn &&fn) {
    if (!d || !d->d_table || !d->d_table->t_slots)
        return false;
    linklist *bucket = ht_bucket(d->d_table, key);
    if (!bucket)
        return false;
    Leftovers freed;
    ListLock held = ll_rdlock(bucket);
    hashtab_entry *found = ht_find(bucket, key);
    auto *e = found ? static_cast<dictionary_entry *>(found->e_value) : nullptr;
    if (e) {
        std::lock_guard<std::mutex> guard(entry_lock(e));
        if (convert)
            entry_strings_to_symbols(e, freed);
        fn(e);
    }
    ll_unlock(held);
    leftovers_free(freed);
    return e != nullptr;
}

// Stores a value by the store rule (no cloning here): an existing key's
// entry takes the value in place, else a new entry is appended.
qerr dictionary_store(dictionary *d, symbol *key, const atom &value, qlong flags);

// Copies one value into dst by the copy rule; `caller` names the copy in
// the message about objects that cannot be cloned.
void dictionary_copy_value(symbol *key, atom value, qlong flags, dictionary *dst,
                           const char *caller);
void dictionary_copy_entry(dictionary_entry *e, dictionary *dst, const char *caller);

// A copy of a JSON writer's output for the caller to keep (the writer
// frees its own); null when there is none.
handle json_output_copy(object *writer);

// Parses the JSON of a serialised blob: exactly size bytes, which need not
// end in a zero (a host hands its state over as bytes and a count). The
// value, an object the caller owns, is left in *value; non-zero when the
// bytes hold no complete JSON value.
qerr blob_parse(qlong size, const char *text, atom *value);

} // namespace qor
