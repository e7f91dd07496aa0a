/*
** core/objects/obex_placement.cpp
** Where an object keeps its extension: in a slot at the class's extension
** offset, or, for full-header classes without one, in the head of the
** object's inlet chain (an extension container until an inlet takes over).
** Making an extension, and the container class.
*/
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <mutex>

namespace {

// Finds, stores and creates the extension pointer of an object. The read and write paths classify
// the object's class through placement_of on each call, then go to the slot or to the chain head,
// so both agree on the location; where neither applies, reads give null and stores give
// QERR_GENERIC. object_obex_enforce ties them together: it looks for an extension, makes one with
// obex_make and stores it. For chain placement the store allocates a container through
// object_alloc, using a class created on first demand.
enum class Placement { none, slot, chain };

// A slot must lie inside the instance and behind the header.
Placement placement_of(const qorclass *c) {
    if (c->c_obexoffset > 0) {
        const int64_t end = c->c_obexoffset + int64_t(sizeof(void *));
        // With 8-byte pointers and a header of at most 40 bytes, offset 40 in a 48-byte class ends
        // at 48 and is accepted; a size of 47 refuses it. A bad offset gives none, not chain.
        return c->c_obexoffset >= qor::object_headersize(c) && end <= c->c_size ? Placement::slot
                                                                                : Placement::none;
    }
    return c->c_obexoffset == 0 && c->c_headerkind == 0 ? Placement::chain : Placement::none;
}

hashtab **slot_of(object *x, const qorclass *c) {
    return reinterpret_cast<hashtab **>(reinterpret_cast<char *>(x) + c->c_obexoffset);
}

// The head of the inlet chain, read as a container: an inlet keeps its
// extension at the same place.
obex_container *chain_head(object *x) { return reinterpret_cast<obex_container *>(x->o_inlet); }

qorclass *class_of_valid(void *x) {
    // The class is read through the message list, so a null list has to be caught before
    // object_class_of.
    if (!qor::object_isvalid(x) || !static_cast<object *>(x)->o_messlist)
        return nullptr;
    return qor::object_class_of(static_cast<object *>(x));
}

// Every named value of an object is found through here.
inline hashtab *find_obex(void *x) {
    qorclass *c = class_of_valid(x);
    if (!c)
        return nullptr;
    auto *ob = static_cast<object *>(x);
    switch (placement_of(c)) {
    case Placement::slot:
        return *slot_of(ob, c);
    case Placement::chain:
        return chain_head(ob) ? chain_head(ob)->c_obex : nullptr;
    case Placement::none:
        break;
    }
    return nullptr;
}

qorclass *container_class = nullptr;
std::once_flag container_once;

void make_container_class() {
    qorclass *c = class_new("obex_container", qor::function_cast<method>(obex_container_new),
                            nullptr, sizeof(obex_container), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    // Set before any instance exists: with a nonzero kind and no offset, placement_of answers
    // none, so a container is not given a container of its own.
    c->c_headerkind = 1;
    class_register(qor::obex_keys().nobox, c);
    container_class = c;
}

} // namespace

namespace qor {

hashtab *obex_of(void *x) { return find_obex(x); }

mobex *mobex_of(void *x) { return obex_record(obex_of(x)); }

hashtab *obex_make() {
    hashtab *obex = hashtab_new(7);
    if (!obex)
        return nullptr;
    auto *record = static_cast<mobex *>(sysmem_newptrclear(sizeof(mobex)));
    if (!record) {
        // The record is not attached yet, so freeing the table is enough.
        object_free(obex);
        return nullptr;
    }
    record->notify = MOBEX_NOTIFY_UNKNOWN;
    record->retain = 1;
    obex->t_extra = record;
    return obex;
}

} // namespace qor

extern "C" {

void *object_obex_get(void *x) { return find_obex(x); }

qerr object_obex_set(void *x, void *obex) {
    qorclass *c = class_of_valid(x);
    if (!c)
        return QERR_GENERIC;
    switch (placement_of(c)) {
    case Placement::slot:
        // Runs before the pointer is overwritten, and also with null when
        // object_obex_free_internal clears the place. The previous extension is not freed here.
        qor::extension_placed(x, static_cast<hashtab *>(obex));
        *slot_of(static_cast<object *>(x), c) = static_cast<hashtab *>(obex);
        return QERR_NONE;
    case Placement::chain:
        return object_obex_set_sneaky(x, obex);
    case Placement::none:
        break;
    }
    return QERR_GENERIC;
}

qerr object_obex_set_sneaky(void *x, void *obex) {
    if (!qor::object_isvalid(x))
        return QERR_GENERIC;
    auto *ob = static_cast<object *>(x);
    obex_container *head = chain_head(ob);
    if (!head) {
        // Clearing an object with an empty chain succeeds without allocating a container.
        if (!obex)
            return QERR_NONE;
        head = reinterpret_cast<obex_container *>(obex_container_new(ob));
        if (!head)
            return QERR_GENERIC;
        ob->o_inlet = reinterpret_cast<struct inlet *>(head);
    } else if (obex && head->c_obex && head->c_obex != obex) {
        error("object_obex_set_sneaky: already existing outlet object %s for %s",
              object_classname(head->c_obex)->name, object_classname(ob)->name);
        return QERR_GENERIC;
    }
    qor::extension_placed(x, static_cast<hashtab *>(obex));
    head->c_obex = static_cast<hashtab *>(obex);
    return QERR_NONE;
}

void *object_obex_enforce(void *x) {
    if (hashtab *obex = qor::obex_of(x))
        return obex;
    qorclass *c = class_of_valid(x);
    // Checked before allocating, so an object with no place for an extension costs nothing.
    if (!c || placement_of(c) == Placement::none)
        return nullptr;
    hashtab *obex = qor::obex_make();
    if (!obex)
        return nullptr;
    if (object_obex_set(x, obex) != QERR_NONE) {
        // Nothing else holds the new extension after a failed store; obex_free releases its record
        // along with the table.
        obex_free(obex);
        return nullptr;
    }
    return obex;
}

qerr obex_container_init(void) {
    // A failed creation still uses up the once flag, so later calls return QERR_GENERIC without
    // trying again.
    std::call_once(container_once, make_container_class);
    return container_class ? QERR_NONE : QERR_GENERIC;
}

object *obex_container_new(void *owner) {
    if (obex_container_init() != QERR_NONE)
        return nullptr;
    auto *x = static_cast<obex_container *>(object_alloc(container_class));
    if (!x)
        return nullptr;
    x->c_owner = static_cast<object *>(owner);
    return reinterpret_cast<object *>(x);
}

} // extern "C"
