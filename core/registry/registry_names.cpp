/*
** core/registry/registry_names.cpp
** Finding registrations: the namespaces' tables (sized for their load),
** lookups by name and by pointer, the names of a namespace, and one-symbol
** names of the form "obj:namespace:name".
*/
#include "core/objects/obex_record.h"
#include "core/registry/registry_internal.h"

#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>

namespace qor {
namespace {

// One-symbol names and each of their parts fit this buffer.
constexpr size_t kSingleSymMax = 2048;
constexpr char kSingleSymPrefix[] = "obj:";
// Drops the terminating zero that sizeof counts: 5 bytes for "obj:" give a length of 4.
constexpr size_t kSingleSymPrefixLength = sizeof kSingleSymPrefix - 1;

// The slot count is chosen once, when reg_object_namespace_fromsym makes the table: "box" and
// "nobox" get the largest, names not listed here get 257.
qlong namespace_slots(symbol *name_space) {
    const RegistrySymbols &s = registry_symbols();
    if (name_space == s.box || name_space == s.nobox)
        return 10007;
    if (name_space == s.plivet || name_space == s.dictionary)
        return 1999;
    return 257;
}

// Null and the empty symbol both mean no namespace. Comparing pointers is enough, as gensym gives
// one symbol per text.
bool no_namespace(symbol *name_space) {
    return !name_space || name_space == registry_symbols().empty;
}

// Tests the prefix only: "obj:foo" passes here, though reg_object_singlesym_split refuses it for
// want of a second colon.
bool is_singlesym(symbol *s) {
    return s && std::strncmp(s->name, kSingleSymPrefix, kSingleSymPrefixLength) == 0;
}

reg_object *lookup_in(hashtab *table, symbol *s) {
    void *r = nullptr;
    if (!table || hashtab_lookup(table, s, &r) != QERR_NONE)
        return nullptr;
    return static_cast<reg_object *>(r);
}

// Resolves a one-symbol name for a lookup in name_space: the plain name to
// look up, or null after the error when it names another namespace.
symbol *resolve_singlesym(symbol *name_space, symbol *s) {
    symbol *found_namespace = nullptr, *name = nullptr;
    // A name that does not split, or splits to something not registered, is kept whole and looked
    // up as it stands.
    if (reg_object_singlesym_split(s, &found_namespace, &name) != QERR_NONE)
        return s;
    if (found_namespace != name_space) {
        error("object_findregistered: looking for single sym registered object %s in "
              "namespace:%s, but found in %s",
              s->name, name_space ? name_space->name : "", found_namespace->name);
        return nullptr;
    }
    return name;
}

} // namespace

bool registry_holds_object(const void *x) {
    void *record = nullptr;
    hashtab *map = registered_pointers();
    return x && map &&
           hashtab_lookup(map, static_cast<void *>(const_cast<void *>(x)), &record) ==
               QERR_NONE &&
           record;
}

} // namespace qor

using namespace qor;

extern "C" {

// Only looks: an unknown namespace gives null and no table is made, unlike
// reg_object_namespace_fromsym.
hashtab *reg_object_namespace_lookup(symbol *name_space) {
    hashtab *tables = registered_namespaces();
    void *table = nullptr;
    if (no_namespace(name_space) || !tables ||
        hashtab_lookup(tables, name_space, &table) != QERR_NONE)
        return nullptr;
    return static_cast<hashtab *>(table);
}

hashtab *reg_object_namespace_fromsym(symbol *name_space) {
    if (hashtab *table = reg_object_namespace_lookup(name_space))
        return table;
    hashtab *tables = registered_namespaces();
    if (no_namespace(name_space) || !tables)
        return nullptr;
    // Made once: a second maker must not replace (and free) the first's.
    GlobalRegion region;
    // Looked up again inside the region, since another thread may have stored the table after the
    // first look.
    if (hashtab *table = reg_object_namespace_lookup(name_space))
        return table;
    hashtab *table = hashtab_new(namespace_slots(name_space));
    // A table that could not be stored would be unreachable, so it is freed here and the caller
    // gets null.
    if (table && hashtab_store(tables, name_space, table) != QERR_NONE) {
        object_free(table);
        table = nullptr;
    }
    return table;
}

// A lookup in a namespace not seen before makes its table as a side effect; a missing namespace or
// name gives null.
reg_object *object_findregistered_regob(symbol *name_space, symbol *s) {
    if (!s || s == registry_symbols().empty)
        return nullptr;
    // From here s is the plain name: "obj:box:foo" looked up in "box" becomes "foo". Null means
    // the namespaces differ and the error is already posted.
    if (is_singlesym(s) && !(s = resolve_singlesym(name_space, s)))
        return nullptr;
    return lookup_in(reg_object_namespace_fromsym(name_space), s);
}

void *object_findregistered(symbol *name_space, symbol *s) {
    reg_object *r = object_findregistered_regob(name_space, s);
    return r ? r->r_object : nullptr;
}

// Reads the names straight from x's mobex, without the pointer map or any table. The outputs are
// written even when the result is an error, so they may then hold null.
qerr object_findregisteredbyptr(symbol **name_space, symbol **s, void *x) {
    if (!s || !x)
        return QERR_GENERIC;
    mobex *record = mobex_of(x);
    if (!record)
        return QERR_GENERIC;
    *s = record->name;
    if (name_space)
        *name_space = record->name_space;
    // A caller that passes no name_space is asking for the name alone, so a missing namespace does
    // not fail it.
    return record->name && (!name_space || record->name_space) ? QERR_NONE : QERR_GENERIC;
}

qerr object_register_getnames(symbol *name_space, qlong *count, symbol ***names) {
    if (!count || !names)
        return QERR_GENERIC;
    *count = 0;
    *names = nullptr;
    hashtab *table = reg_object_namespace_fromsym(name_space);
    if (!table)
        return QERR_GENERIC;
    return hashtab_getkeys(table, count, names);
}

// Gives a name only to something registered now: "box" and "foo" make "obj:box:foo" if "foo" is
// found in "box", otherwise null.
symbol *reg_object_singlesym(symbol *name_space, symbol *s) {
    if (no_namespace(name_space) || !s)
        return nullptr;
    reg_object *r = lookup_in(reg_object_namespace_lookup(name_space), s);
    if (!r || !r->r_object)
        return nullptr;
    char text[kSingleSymMax];
    const int n =
        std::snprintf(text, sizeof text, "%s%s:%s", kSingleSymPrefix, name_space->name, s->name);
    // A name too long for the buffer has no one-symbol form.
    if (n < 0 || static_cast<size_t>(n) >= sizeof text)
        return nullptr;
    return gensym(text);
}

// Both outputs are cleared first and set only on success. In "obj:box:foo" the text after the
// prefix is "box:foo"; the first colon, at index 3, ends the namespace "box" and the rest, "foo",
// is the name. Later colons stay in the name, so "obj:box:a:b" gives "a:b".
qerr reg_object_singlesym_split(symbol *singlesym, symbol **name_space, symbol **s) {
    if (name_space)
        *name_space = nullptr;
    if (s)
        *s = nullptr;
    if (!name_space || !s || !is_singlesym(singlesym))
        return QERR_GENERIC;
    const char *ns_text = singlesym->name + kSingleSymPrefixLength;
    const char *colon = std::strchr(ns_text, ':');
    if (!colon)
        return QERR_GENERIC;
    const size_t ns_length = static_cast<size_t>(colon - ns_text);
    // A namespace of at most 2047 characters leaves room in part for the terminating zero.
    if (ns_length >= kSingleSymMax || std::strlen(colon + 1) >= kSingleSymMax)
        return QERR_GENERIC;
    char part[kSingleSymMax];
    std::memcpy(part, ns_text, ns_length);
    part[ns_length] = 0;
    symbol *found_namespace = gensym(part);
    symbol *name = gensym(colon + 1);
    // Well-formed text is not enough: the split succeeds only if the name is registered there, and
    // the lookup makes no table for an unknown namespace.
    reg_object *r = lookup_in(reg_object_namespace_lookup(found_namespace), name);
    if (!r)
        return QERR_GENERIC;
    *name_space = found_namespace;
    *s = name;
    return QERR_NONE;
}

} // extern "C"
