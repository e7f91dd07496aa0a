/*
** parameters/patcher_parameters.cpp
** A patcher's parameter hub and snapshot list. Parameters, presets and
** snapshots come with their subsystem; until then no patcher has a hub or
** a snapshot list, which every caller already takes as "none".
*/
#include "parameters/patcher_parameters.h"

extern "C" {

object *parameter_get_hub_for_patcher(object *, qlong) { return nullptr; }

object *snapshotlist_setup(object *, struct _dictionary *) { return nullptr; }

} // extern "C"
