/*
** patcherview/boxviews/jboxview_internal.h
** What the box-view record's files share: the table of contained views
** and the record's "notify".
*/
#pragma once

#include "patcherview/boxviews/jboxview.h"

namespace qor {

ContainedViews *contained_views_new();
/* Frees every contained view, then the table. */
void contained_views_free(jboxview *x, ContainedViews *views);
/* Calls fn with each contained view. */
void contained_views_each(ContainedViews *views, void (*fn)(object *contained, void *data),
                          void *data);

void *jboxview_notify(jboxview *x, symbol *sender_name, symbol *msg, void *sender, void *data);

/* Sends a contained view its offset, and an object its outer view's
   presentation flag with the contained view. */
void contained_updateoffset(object *contained, const jboxview *x);
void object_notify_presentation(object *box, object *outer, object *contained);

} // namespace qor
