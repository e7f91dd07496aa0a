/*
** docs/reference/classinfo_provider.h
** The class-information provider: the one process-wide cache of class
** reference information, made at start-up and freed at shut-down, emptied
** on request and when the content index reports an update.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/symbol.h"
#include "qor/types.h"

// Cache slots, in the order they are kept. None is ever filled; they are
// emptied in an order of their own (classinfo_provider_invalidate).
enum : int {
    CLASSINFO_SLOT_COUNT = 8,
};

struct classinfo_provider {
    object header;
    hashtab *classinfo;  // class reference information by class name
    object *listener;    // the content index's change listener, or null
    void *slots[CLASSINFO_SLOT_COUNT]; // object, list, list, object, list, list, object, object
};

// The provider's class: made empty with the content index's listener
// attached (when there is one yet), freed with its table and slots, and
// emptied later, on the main queue, when the index tells of an update.
classinfo_provider *classinfo_provider_new();
void classinfo_provider_free(classinfo_provider *x);
void classinfo_provider_setup_db_listener(classinfo_provider *x);
void *classinfo_provider_notify(classinfo_provider *x, symbol *s, symbol *msg, void *sender, void *data);

namespace qor {

// The instance between start-up and shut-down, else null.
classinfo_provider *classinfo_provider_instance();
// Empties the table, then the cache slots.
void classinfo_provider_invalidate(classinfo_provider *x);
// Whether cache slot i (0-based) holds a list rather than an object.
bool classinfo_slot_is_list(int i);

} // namespace qor
