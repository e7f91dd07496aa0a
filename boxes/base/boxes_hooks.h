/*
** boxes/base/boxes_hooks.h
** What the boxes ask of the higher folders' private services: styles/
** and patcherview/ fill the table from their entries files when the
** library is loaded; an empty slot does what its comment says.
*/
#pragma once

#include "qor/types.h"

struct _jgraphics;

namespace qor {

struct BoxesHooks {
    // ---- the patcher view (patcherview/) ----
    // The drawing context the view paints with, during its paint only.
    // Null: no view paints, so box layers are never copied out.
    struct _jgraphics *(*view_jgraphics)(object *view);
};

BoxesHooks &boxes_hooks();

} // namespace qor
