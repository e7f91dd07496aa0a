/*
** patcher/dragdrop/dragdrop_internal.h
** What the drop files share: the drop-action lists by kind, the dragged
** item's text plain and as message text, and box creation at the drop.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>
#include <string>

struct _dictionary;

namespace qor {

struct DropAction {
    const char *message;
    const char *label; /* formatted with the first item's text for "%s" */
    const char *argument;
};

struct DropList {
    const char *kind;
    const DropAction *actions;
    size_t count;
};

/* The list of that kind; null for a kind without one. */
const DropList *drop_list(const char *kind);

/* The item's text as dragged ("" when there is none). */
std::string drag_itemtext(object *drag, qlong index);
/* The same as one atom of message text, quoted and escaped where needed. */
std::string drag_quoteditem(object *drag, qlong index);
/* Boxes through the descriptor; null when there is no descriptor. */
object *drag_createobject(object *drag, object *view, struct _dictionary *box, qlong index);
object *drag_createnewobj(object *drag, object *view, const char *classtext, const std::string &args,
                          qlong index);
/* Sends a view message the view may not understand yet. */
void view_send(object *view, const char *message, void *argument, void *second = nullptr);

} // namespace qor
