/*
** patcher/patchers/patcher_internal.h
** What the files of the patcher object share among themselves: the class,
** nesting outside a box, the process-wide counters and the message bar.
*/
#pragma once

#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patcher_record.h"

#include <vector>

struct qorclass;

namespace qor {

/* The "jpatcher" class, null before jpatcher_initclass. */
struct qorclass *patcher_class();

/* child names parent as its enclosing patcher without a box (a patcher
   of the legacy text form, or one nested by hand); null undoes it. The
   parent's free undoes it for every such child. */
void patcher_nest(jpatcher *child, jpatcher *parent);
/* The patcher child was nested in, or null. */
jpatcher *patcher_nestedin(jpatcher *child);

/* Live patchers, and the newest patcher made with a document or none. */
qlong patcher_instances();
void patcher_count(qlong delta);
object *patcher_newest();
void patcher_setnewest(object *p);

/* Enters and drops the patcher in the patcher-id table. */
void patcherid_enter(jpatcher *x);
void patcherid_remove(jpatcher *x);

/* The box-id cache: enters a box under its id, drops it. */
void boxids_enter(jpatcher *x, object *box);
void boxids_remove(jpatcher *x, object *box);

/* The scripting-name table (p_varnames): a name entered for a box, a
   name dropped, and the table freed with the patcher. */
void varnames_store(jpatcher *x, symbol *name, object *box);
void varnames_drop(jpatcher *x, symbol *name);
void varnames_free(jpatcher *x);

/* True while the box or line is in the patcher's lists. */
bool patcher_holdsbox(jpatcher *x, object *box);
bool patcher_holdsline(jpatcher *x, object *line);

/* Moves a box of the patcher just behind (`after`) or in front of `ref` in
   the box list, which runs from the front; a null ref means the very front
   (after) or the very back (before). False, and nothing moves, when the
   patcher holds either not. */
bool patcher_movebox(jpatcher *x, object *box, object *ref, bool after);

/* The patcher's views, copied: views may leave the list while they
   handle a message. */
std::vector<object *> patcher_views(jpatcher *x);

/* True when the view is the root of what its window shows: it answers
   "rootpatcherview", through the out-pointer the message fills, with
   itself. */
bool view_is_root(object *view);

/* The patcher's boxes in list order (front first), copied: a box may be
   freed, or make others, while one is handled. */
std::vector<object *> patcher_boxes(jpatcher *x);

/* fn(box) for each box of that copy still in the patcher when its turn
   comes. */
template <typename F> void each_box(jpatcher *x, F fn) {
    for (object *box : patcher_boxes(x))
        if (patcher_holdsbox(x, box))
            fn(box);
}

} // namespace qor
