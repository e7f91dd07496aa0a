/*
** parameters/hub/patcher_parameters.h
** What a patcher asks of parameters: its hub and its snapshot list.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

extern "C" {

/* The patcher's parameter hub (made when asked to), or null. */
object *parameter_get_hub_for_patcher(object *patcher, qlong make);
/* The snapshot list of a top-level patcher from its document, or null. */
object *patcher_snapshotlist_setup(object *patcher, struct _dictionary *document);

} // extern "C"
