/*
** core/dictionaries/dictionary_index.h
** The look-up index beside a dictionary's table: key to a copy of each
** plain value, read without any lock. The table stays what every other
** operation sees; the index only answers the atom getters faster.
*/
#pragma once

#include "qor/dictionary.h"

namespace qor {

// Attaches an empty index to a dictionary's table (its extra pointer),
// sized for the load the table was sized for. Without memory the table
// simply has none, and every read takes the locked path.
void dictionary_index_attach(hashtab *table);
// Frees the index of a table that no reader can reach any more.
void dictionary_index_detach(hashtab *table);

// What a lock-free read found out.
enum class IndexAnswer {
    ask_table, // the index cannot tell: a write was under way, or the value is not plain
    absent,
    found,
};

// Reads the key's value (a copy) when it is plain: not an object, and never
// handed out by pointer. Takes no lock and writes nothing.
IndexAnswer dictionary_index_read(const hashtab *table, const symbol *key, atom *out);

// Brackets one change of the table and its entries under the dictionary's
// edit lock (or, in read-only mode, on its only thread): readers meanwhile
// take the locked path, so none sees the index out of step with the table.
class IndexWrite {
public:
    explicit IndexWrite(hashtab *table);
    ~IndexWrite();
    IndexWrite(const IndexWrite &) = delete;
    IndexWrite &operator=(const IndexWrite &) = delete;

    // The key now holds this value (a new key, or a new value in place).
    void store(symbol *key, const atom &value);
    // The key left the table.
    void remove(symbol *key);
    // The key's value was handed out by pointer and may be changed through
    // it: from now on the index sends its readers to the table.
    void pin(symbol *key);

private:
    struct DictionaryIndex *index;
};

// Whether the key is known to be pinned already (a hint, read without lock).
bool dictionary_index_pinned(const hashtab *table, const symbol *key);

// The arena the table's entries, their list elements and buckets are
// carved from (core/memory/sysmem_arena.h), so that a key's records lie
// together and cost no search of the system heap; null while the table
// holds few keys, or has no index. Open it only under the dictionary's
// edit lock (or on the only thread of a read-only one).
struct SysmemArena *dictionary_index_arena(hashtab *table);

} // namespace qor
