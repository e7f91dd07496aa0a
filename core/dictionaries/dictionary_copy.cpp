/*
** core/dictionaries/dictionary_copy.cpp — copying dictionaries: whole clones, copies
** into an existing dictionary, and copies of chosen or missing keys. Every
** copied object is a clone unless the entry held it by reference.
*/
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// A copy of a raw memory block (flag 4), which no object clone can make.
void *copy_block(void *block) {
    // The size comes from the allocation itself, as the entry does not record it. A block of size
    // 0 and a failed allocation both give null, which the caller stores as a null object.
    qlong size = sysmem_ptrsize(block);
    void *copy = size > 0 ? sysmem_newptr(size) : nullptr;
    if (copy)
        std::memcpy(copy, block, static_cast<size_t>(size));
    return copy;
}

// What copy_all passes through the data pointer of dictionary_funall to copy_walk; it lives on the
// stack for the length of the walk.
struct CopyWalk {
    dictionary *dst;
    const char *caller;
    dictionary *skip_keys_of; // copyunique: keys this dictionary has stay as they are
};

qlong copy_walk(dictionary_entry *e, void *data) {
    auto *walk = static_cast<CopyWalk *>(data);
    // Checked entry by entry against the destination: with key a there and keys a and b in the
    // source, a is left alone and b is copied.
    if (walk->skip_keys_of && dictionary_hasentry(walk->skip_keys_of, e->e_key))
        return 0;
    dictionary_copy_entry(e, walk->dst, walk->caller);
    return 0;
}

qerr copy_all(dictionary *src, dictionary *dst, const char *caller, bool unique) {
    // Copying a dictionary onto itself is refused, since the walk would store into the dictionary
    // it is walking.
    if (!src || !dst || src == dst)
        return QERR_GENERIC;
    CopyWalk walk{dst, caller, unique ? dst : nullptr};
    dictionary_funall(src, copy_walk, &walk);
    return 0;
}

} // namespace

void dictionary_copy_value(symbol *key, atom value, qlong flags, dictionary *dst,
                           const char *caller) {
    // Values other than objects are complete in the atom, so they are stored directly and the
    // source's flags are dropped.
    if (value.a_type != ATOM_OBJ) {
        dictionary_store(dst, key, value, 0);
        return;
    }
    // A reference is passed on with its flags, so both dictionaries point to the same object and
    // neither copy owns it.
    if (entry_holds_reference(flags)) {
        dictionary_store(dst, key, value, flags);
        return;
    }
    void *copy = nullptr;
    if (flags & DICTIONARY_ENTRY_RAWMEMORY) {
        copy = value.a_w.w_obj ? copy_block(value.a_w.w_obj) : nullptr;
        // The raw memory flag is kept only with a real block. Without one the key is stored with a
        // null object and plain flags.
        flags = copy ? DICTIONARY_ENTRY_RAWMEMORY : 0;
    } else {
        copy = object_clone(value.a_w.w_obj);
        // The clone is new and belongs to the destination, so the source's flags do not carry
        // over. A failed clone is posted, and the key is still stored, with a null object.
        flags = 0;
        if (!copy)
            cpost("%s: non-clonable entity for key %s; class is %s", caller, key->name,
                  value.a_w.w_obj ? object_classname(value.a_w.w_obj)->name : "<NULL>");
    }
    atom_setobj(&value, copy);
    // When the store fails nobody else holds the copy, so it is released here, with the flags that
    // tell how to free it.
    if (dictionary_store(dst, key, value, flags) != 0)
        entry_release(value, flags);
}

void dictionary_copy_entry(dictionary_entry *e, dictionary *dst, const char *caller) {
    atom value;
    qlong flags;
    {
        // Value and flags are read under one lock so that they belong together. The lock ends with
        // this block, before the cloning, which may walk a whole nested dictionary.
        std::lock_guard<std::mutex> guard(entry_lock(e));
        value = e->e_value;
        flags = e->e_flags;
    }
    dictionary_copy_value(e->e_key, value, flags, dst, caller);
}

} // namespace qor

using namespace qor;

extern "C" {

dictionary *dictionary_clone(dictionary *d) {
    if (!d)
        return nullptr;
    dictionary *copy = dictionary_new();
    if (copy && dictionary_clone_to_existing(d, copy) != 0) {
        object_free(copy);
        return nullptr;
    }
    return copy;
}

qerr dictionary_clone_to_existing(dictionary *src, dictionary *dst) {
    if (!src || !dst || src == dst)
        return QERR_GENERIC;
    if (dictionary_clear(dst) != 0)
        return QERR_GENERIC;
    // dictionary_clear leaves a table of the default size, so a table with the source's slot count
    // takes its place before the entries go in. If that table cannot be made, dst stays cleared.
    if (src->d_table && dst->d_table && src->d_table->t_slotcount != dst->d_table->t_slotcount) {
        hashtab *table = dictionary_table_new(src->d_table->t_slotcount);
        if (!table)
            return QERR_GENERIC;
        {
            // The edit lock covers just the swap; the old table is freed after it is let go.
            DictionaryEdit edit(dst);
            std::swap(table, dst->d_table);
        }
        dictionary_table_free(table); // the cleared table held nothing
    }
    return copy_all(src, dst, "dictionary_clone_cb", false);
}

qerr dictionary_copy_to_existing(dictionary *src, dictionary *dst) {
    // Unlike dictionary_clone_to_existing this does not clear dst, so entries under keys that src
    // lacks remain.
    return copy_all(src, dst, "dictionary_clone_cb", false);
}

qerr dictionary_merge_to_existing(dictionary *src, dictionary *dst) {
    return copy_all(src, dst, "dictionary_clone_cb", false);
}

qerr dictionary_copyunique(dictionary *dst, dictionary *src) {
    // The destination comes first in this function's arguments, as the receiver of the
    // "copyunique" message, so the two are swapped for copy_all.
    return copy_all(src, dst, "dictionary_copyunique_cb", true);
}

qerr dictionary_copyentries(dictionary *src, dictionary *dst, symbol **keys) {
    if (!src || !dst || src == dst || !keys)
        return QERR_GENERIC;
    // The key list ends at a null pointer. Keys that src does not have are passed over and do not
    // change the result.
    for (symbol **key = keys; *key; key++) {
        atom value;
        qlong flags = 0;
        // The visitor just takes out the value and flags; the copying waits until the visit has
        // returned.
        if (dictionary_visit(src, *key, false, [&](dictionary_entry *e) {
                value = e->e_value;
                flags = e->e_flags;
            }))
            dictionary_copy_value(*key, value, flags, dst, "dictionary_clone_cb");
    }
    return 0;
}

} // extern "C"
