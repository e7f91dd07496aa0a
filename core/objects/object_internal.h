/*
** core/objects/object_internal.h
** What the object files share: the class of an object read from its first
** word, the object system's boot state, and the keys the extension mirrors
** in its fixed record.
*/
#pragma once

#include "core/classes/class_record.h"

namespace qor {

/* The class record behind an object's first word, or null when the word
   does not lead to a class's message list. No validity test. */
inline qorclass *object_class_of(const object *x) {
    return object_listmark(x) == CLASS_MESSLIST_MAGIC ? object_classrecord(x) : nullptr;
}

/* Converts a function pointer to another function type through the
   generic one: message lists and class records keep every function under
   the one variadic type. */
template <class To, class F> To function_cast(F *fn) {
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(fn));
}

/* The header's size for the class's header kind. */
inline int64_t object_headersize(const qorclass *c) { return c->c_headerkind == 0 ? 4 * 8 : 2 * 8; }

/* Boot state of the object system. */
enum class BootState { off, booting, complete };
BootState obex_bootstate();

/* The keys that the extension answers from its fixed record. */
struct ObexKeys {
    symbol *attributes, *patcher, *box, *time, *scheduler, *parameter;
    symbol *dumpout, *methods, *sticky_method, *all, *getname, *attr_added, *attr_deleted;
    symbol *notify, *name_space, *empty, *nobox, *getvalueof, *setvalueof;
    symbol *getvalueof_ext, *setvalueof_ext, *object_clone, *dictionary;
    symbol *hash_x, *hash_d, *newsel;
    symbol *plugdevice; // "##plugdevice##"
};
const ObexKeys &obex_keys();

} // namespace qor
