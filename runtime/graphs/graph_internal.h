/*
** runtime/graphs/graph_internal.h
** What the files of the dependency graph share: their classes, lists that
** hold items by reference, freeing client data by its flags, and walking a
** list's live elements.
*/
#pragma once

#include "qor/class.h"
#include "qor/multigraph.h"

namespace qor {

enum class GraphClass { node, edge, graph, scheduler };

/* Registers the four classes on first use; the class of that kind. */
qorclass *graph_class(GraphClass kind);

/* An unlocked list for one thread that never frees its items. */
linklist *graph_reflist();

/* Frees data as its ownership flags say. */
void graph_free_data(void *data, qlong flags);

template <typename Fn> void graph_each(linklist *list, Fn fn) {
    if (!list)
        return;
    for (linklist_element *e = list->l_head; e; e = e->next)
        if (e->item)
            fn(e->item);
}

} // namespace qor
