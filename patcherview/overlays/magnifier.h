/*
** patcherview/overlays/magnifier.h
** The magnifier: one per process, a round floating window showing at
** twice the scale the patcher under the pointer. The object of class
** "magnifier" (in "nobox") holds its window content and the two views it
** watches: "patcherview", the view magnified, and "floatingpatcherview",
** the lens's own; it keeps their "presentation", "locked",
** "selectedboxes" and "selectedlines" in step and lets go of both when
** either is freed or the magnified one is hidden. Main thread only.
*/
#pragma once

#include "qor/types.h"

class PatcherMagnifierComponent;

struct t_magnifier {
    object m_ob;
    PatcherMagnifierComponent *m_component;
    object *m_patcherview;
    object *m_floatingpatcherview;
};

extern "C" {

/* Makes the magnifier on first use, then shows or hides its window. */
void magnifier_toggle(void);

} // extern "C"

namespace qor {

/* The one magnifier, or null before the first toggle. */
t_magnifier *magnifier_get();
/* Frees it (at quit; tests). */
void magnifier_free_instance();
/* Copies the attribute's value from one view to the other; the copy's own
   notice is not copied back. */
void magnifier_copy_attribute(object *from, object *to, symbol *name);

} // namespace qor
