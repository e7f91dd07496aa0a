/*
** apilink/apilink_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/startup.h"

extern "C" {

/* Unlinking the API framework, the last step of shut-down; linking it,
   the first of start-up, is machoglue_init (qor/startup.h). */
void machoglue_close();

} // extern "C"
