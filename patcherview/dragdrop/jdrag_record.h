/*
** patcherview/dragdrop/jdrag_record.h
** The records of the drag descriptor, its items and its drop actions, and
** what the descriptor's files share: appending items, emptying the lists,
** the classes made on first need.
*/
#pragma once

#include "qor/class.h"
#include "qor/jdrag.h"
#include "qor/types.h"

#include <cstdint>
#include <vector>

// Ownership flags of an item: bit 0 or 1 leaves the object alone; else
// bit 2 frees it as a raw block, and without it with object_free.
enum : long { DRAGITEM_NOFREE = 1, DRAGITEM_NOFREE_TOO = 2, DRAGITEM_RAWMEMORY = 4 };

struct _dragitem {
    object ob;
    object *dragged;
    void *value;
    long flags;
};

struct _dropaction {
    object ob;
    struct _jdrag *drag;
    char *label;
    symbol *message;
    object *subject;
    void *data;
    char iterated;
};

struct _jdrag {
    object ob;
    std::vector<_dragitem *> *items;
    std::vector<_dropaction *> *actions;
    void *reserved;
    int32_t globalx, globaly;
    int32_t dropx, dropy;
    long selectdropped;
    object *placementbox;
    symbol *key;
    char forcemenu;
};

namespace qor {

// The shared descriptor as it stands, or null before the first drag.
_jdrag *jdrag_shared();
// Appends an item holding the object with those ownership flags.
void jdrag_append(_jdrag *drag, object *o, void *value, long flags);
// Frees every action (their labels with them) and empties the list.
void jdrag_freeactions(std::vector<_dropaction *> *actions);
// The item at index, or null.
_dragitem *jdrag_item(_jdrag *drag, qlong index);
// The classes "dropaction" and "dragitem", made by jdrag_initclass.
qorclass *dropaction_class();
// The item's "getname" answer (an out-parameter); null without one.
symbol *drag_object_name(object *o);

} // namespace qor
